#ifndef tools_kestrunefarm_tests_regulatorfarmfixture_h_included
#define tools_kestrunefarm_tests_regulatorfarmfixture_h_included

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/lobbymodule.h"
#include "gui/regulatorconnection.h"
#include "gui/tests/localserverfixture.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker_comm.h"
#include "rovazuz2a/commguardpwd.h"
#include "tools/kestrunefarm/regulatorobject.h"
#include "tools/serverkit/serverpwdsidguard.h"

// The lobby's regulator connection against the farm's regulator object on a local thread, behind
// the farm's "PPWDSID" guards with the farm's user.
class RegulatorFarmTest : public LocalServerTest
{
protected:
    static constexpr const char* user = "farm-user";
    static constexpr const char* password = "Wq4!farm pass";

    // The farm's regulator with the [regulatorclient] section given (its record file added).
    void startRegulator(const std::string& section)
    {
        const std::string file = folder.path("farm.ini");
        std::ofstream(file) << "[regulatorclient]\nrecord=" << recordPath() << "\n" << section;
        factory = std::make_unique<RegulatorServerObjectFactory>(
            RegulatorScript(), RegulatorClientScript::load(file.c_str()), serverGuards, [this] { server.add("serving"); });
        startServer(RegulatorServerObject::objectName, *factory);
        start();
        clientGuards.setAuth(user, password, "1234", nullptr);
        clientGuards.setLinkEncrypted(true);
        static_cast<AppModule::CommClientUniformGuardFactory&>(module->getUniformGuardFactory()).setActive(clientGuards);
        AppModule::getLobbyModule().setServer(LobbyServerKind::regulator, RegulatorServerObject::objectName,
                                              RegulatorServerObject::objectName);
        currentUserAccount.clear();
        currentUserAccount.clearMigration();
    }
    void TearDown() override
    {
        if (regulator().isRegistered())
            regulator().disconnect(false);
        currentUserAccount.clear();
        currentUserAccount.clearMigration();
        LocalServerTest::TearDown();
    }

    RegulatorConnection& regulator() { return AppModule::getLobbyModule().getRegulatorConnection(); }
    bool dialogOpen(int32_t id) { return module->findDialogById(id) != nullptr; }
    std::string recordPath() { return folder.path("record.txt"); }
    // The requests the farm recorded, "<number> <hex body>" each.
    std::vector<std::string> recorded()
    {
        std::vector<std::string> lines;
        std::ifstream record(recordPath());
        for (std::string line; std::getline(record, line);)
            lines.push_back(line);
        return lines;
    }

    ServerPasswordSidGuardFactory serverGuards{user, password};
    CommClientPlainTextPasswordSidGuardFactory clientGuards;
    std::unique_ptr<RegulatorServerObjectFactory> factory;
};

#endif
