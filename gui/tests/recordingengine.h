#ifndef gui_tests_recordingengine_h_included
#define gui_tests_recordingengine_h_included

#include <string>
#include <vector>

#include "gui/commsimpleenginemac.h"
#include "plib/pstring.h"

// The process-wide signal engine while the lobby module is made: it notes every signal posted to a
// receiver attached to it.
class RecordingEngine : public _CommSimpleEngineMac
{
public:
    bool post(SimpleSignalImpl* signal) override
    {
        PString text;
        signal->describe(text);
        posted.push_back(text.c_str());
        return _CommSimpleEngineMac::post(signal);
    }
    std::vector<std::string> posted;
};

#endif
