#ifndef gui_tests_lobbyrecordingfixture_h_included
#define gui_tests_lobbyrecordingfixture_h_included

#include <memory>

#include "gui/tests/appmoduletestutil.h"
#include "gui/tests/recordingengine.h"

// A started module whose lobby module posts through a recording engine; what the start posted is
// forgotten.
class LobbyRecordingTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        lobbyEngine = std::make_unique<RecordingEngine>();
        start();
        lobbyEngine->posted.clear();
    }
    void TearDown() override
    {
        AppModuleTest::TearDown();
        lobbyEngine.reset();
    }

    std::unique_ptr<RecordingEngine> lobbyEngine;
};

#endif
