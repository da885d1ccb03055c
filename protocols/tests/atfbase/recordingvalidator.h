#ifndef protocols_tests_atfbase_recordingvalidator_h_included
#define protocols_tests_atfbase_recordingvalidator_h_included

#include <string>
#include <vector>

#include "protocols/atfvalidator.h"

// Notes every call as "path=value" ("path=u:value" for UINT64) in order; answers as configured.
class RecordingValidator : public AtfValidator
{
public:
    bool wantsMessage(const char* msgName) override
    {
        asked.push_back(std::string("message:") + msgName);
        return acceptMessage;
    }
    bool wantsFields(const char* msgName) override
    {
        asked.push_back(std::string("fields:") + msgName);
        return acceptFields;
    }
    bool onValue(int64_t value, const char* path, const char* file, int line) override
    {
        reports.push_back(std::string(path) + "=" + std::to_string(value));
        lastFile = file;
        lastLine = line;
        return acceptValues;
    }
    bool onUint64(uint64_t value, const char* path, const char* file, int line) override
    {
        reports.push_back(std::string(path) + "=u:" + std::to_string(value));
        lastFile = file;
        lastLine = line;
        return acceptValues;
    }

    bool acceptMessage = true;
    bool acceptFields = true;
    bool acceptValues = false;
    std::vector<std::string> asked;
    std::vector<std::string> reports;
    std::string lastFile;
    int lastLine = 0;
};

#endif
