#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "gui/tableinfo.h"
#include "gui/tests/appmoduletestutil.h"
#include "gui/tournframe.h"
#include "platform/core/urlopener.h"
#include "plib/perror.h"

namespace
{
// The module with the operations of the lobby and the cashier that links reach recorded before
// they run.
class RecordingModule : public AppModule
{
public:
    std::vector<std::string> operations;

    void openTablesFromLink(const std::vector<uint64_t>& tableIds) override
    {
        std::string ids;
        for (uint64_t id : tableIds)
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        operations.push_back("openTables " + ids);
        AppModule::openTablesFromLink(tableIds);
    }
    void selectPromoImageFromLink() override
    {
        operations.push_back("selectPromoImage");
        AppModule::selectPromoImageFromLink();
    }
    void openSportsFromLink() override
    {
        operations.push_back("openSportsPage");
        AppModule::openSportsFromLink();
    }
    void requestBonusStatusFromLink() override
    {
        operations.push_back("bonusStatus");
        AppModule::requestBonusStatusFromLink();
    }
    void openVipStoreFromLink() override
    {
        operations.push_back("vipStore");
        AppModule::openVipStoreFromLink();
    }
    void findPlayerFromLink(const char* name) override
    {
        operations.push_back(std::string("findPlayer '") + name + "'");
        AppModule::findPlayerFromLink(name);
    }
    void openEmbeddedPage(const char* url, const DialogParentReference& parent) override
    {
        operations.push_back(std::string("openEmbeddedPage ") + url);
        AppModule::openEmbeddedPage(url, parent);
    }
};

// A started recording module whose desktop opener is a script appending its arguments to a file.
class DeepLinkTest : public AppModuleTest
{
protected:
    void SetUp() override
    {
        AppModuleTest::SetUp();
        module.reset();
        module = std::make_unique<RecordingModule>();
        module->initPaths();
        module->createSignalEngine();
        module->createDialogEngine();
        start();
        opened = scripts.path("opened.txt");
        const std::string opener = scripts.path("opener");
        htmltest::writeFile(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> '" + opened + "'\necho >> '" + opened +
                                        "'\n");
        chmod(opener.c_str(), 0700);
        savedProgram = platform::UrlOpener::instance().getProgram();
        platform::UrlOpener::instance().setProgram(opener.c_str());
    }

    void TearDown() override
    {
        platform::UrlOpener::instance().waitAll();
        platform::UrlOpener::instance().setProgram(savedProgram.c_str());
        AppModuleTest::TearDown();
    }

    RecordingModule& recording() { return static_cast<RecordingModule&>(*module); }

    // What the link reached, in order: the recorded operations, the click-to-launch lines, the
    // desktop opener's argument lists and the tournament windows opened.
    std::string reached()
    {
        std::vector<std::string> parts = recording().operations;
        std::istringstream lines(log.text());
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("c2l { ");
            if (at != std::string::npos && line.find("c2l { ?") != std::string::npos) {
                parts.push_back(line.substr(at, line.rfind(" @") - at));
            } else if (at != std::string::npos && at > 0 && line[at - 1] == '~') {
                parts.push_back(line.substr(at - 1, line.rfind(" @") - at + 1));
            }
        }
        platform::UrlOpener::instance().waitAll();
        std::istringstream runs(htmltest::readFile(opened));
        for (std::string line; std::getline(runs, line);)
            parts.push_back("open " + line);
        htmltest::pumpMainLoop();
        for (uint32_t id : {77u, 123u}) {
            if (TournFrame* frame = module->findTournFrame(id)) {
                const TournServerAddress& address = frame->getServerAddress();
                const TableAddress& table = frame->getPendingTableAddress();
                parts.push_back("tourn " + std::to_string(id) + " reason " + std::to_string(frame->getReason().code) +
                                " at " + address.server.c_str() + " " + address.serverObject.c_str() + " table " +
                                table.server.c_str() + " " + table.serverObject.c_str());
            }
        }
        if (log.text().find("the lobby's tournament address request not available") != std::string::npos)
            parts.push_back("tournament address request");
        std::string out;
        for (const std::string& part : parts)
            out += (out.empty() ? "" : "; ") + part;
        return out;
    }

    htmltest::TempFolder scripts;
    std::string opened;
    std::string savedProgram;
};

struct LinkCase
{
    const char* label;
    const char* link;
    bool recognised;
    const char* reached;
};

const LinkCase linkCases[] = {
    {"EditionSchemeCommand", "kestrunebe://award-status", true, "c2l { ? award-status } -> 1"},
    {"LocalSchemeCommand", "local://award-status", true, "c2l { ? award-status } -> 1"},
    {"BareSchemeCommand", "://vipstore", true, "c2l { ? vipstore } -> 1"},
    {"UnknownCommandFallsThrough", "LOCAL://go", false, "~c2l { go }"},
    {"EditionSchemeAlone", "kestrunebe://", false, ""},
    {"TableList", "table#12|0|x7|34||56", true, "openTables 12,56"},
    {"TableListUpperCase", "TABLE#5", true, "openTables 5"},
    {"TableListOfNothing", "table#|0", true, "openTables "},
    {"TableWithoutHash", "table5", false, ""},
    {"PromoImage", "SELECT-PROMO-IMAGE", true, "selectPromoImage"},
    {"PromoImageWithSlash", "select-promo-image/", false, ""},
    {"Sports", "sports-external", true, "openSportsPage"},
    {"AwardStatusUnderscore", "award_status", true, "bonusStatus"},
    {"AwardStatusDash", "Award-Status", true, "bonusStatus"},
    {"AwardStatusWord", "awardstatus", true, "bonusStatus"},
    {"VipStore", "vip_store", true, "vipStore"},
    {"VipStoreDash", "VIP-store", true, "vipStore"},
    {"TournTable", "O123 a b c d", true, "tourn 123 reason 56 at a b table c d"},
    {"TournTableFewFields", "O123 a b", true, "tourn 123 reason 56 at a  table  b"},
    {"TournTableNothingAfterId", "O123", true, ""},
    {"TournTableLowerCase", "o123 a b c d", false, ""},
    {"Player", "Pjohn", true, "findPlayer 'john'"},
    {"PlayerEmpty", "P", true, "findPlayer ''"},
    {"TournWithoutAddress", "T77", true, "tournament address request"},
    {"TournWithAddress", "T77 tourn.example", true, "tourn 77 reason 38 at tourn.example tournament.77 table  "},
    {"Embedded", "embedded-https://e.example/p", true, "openEmbeddedPage https://e.example/p"},
    {"External", "external-https://x.example/a b;c", true, "open 1|https://x.example/a b;c|"},
    {"Http", "http://h.example/", true, "open 1|http://h.example/|"},
    {"HttpsCapitals", "HTTPS://H.EXAMPLE/$(id)", true, "open 1|HTTPS://H.EXAMPLE/$(id)|"},
    {"Mailto", "mailto:help@example.com?subject=a b", true, "open 1|mailto:help@example.com?subject=a b|"},
    {"OptionLikeAddressIsNotOpened", "external---help", true, ""},
    {"Other", "news", false, ""},
};

class DeepLinks : public DeepLinkTest, public testing::WithParamInterface<LinkCase>
{
};
}

TEST_P(DeepLinks, ReachTheirOperation)
{
    module->createTable(TableAddress{"t.example", "table.34", 0, 0}, 0, ObjectCreateReason{}, 34, 1, 2,
                        tableTypeOrdinary, false);
    EXPECT_EQ(module->resolveLink(GetParam().link, DialogParentReference()), GetParam().recognised);
    EXPECT_EQ(reached(), GetParam().reached);
}

INSTANTIATE_TEST_SUITE_P(Links, DeepLinks, testing::ValuesIn(linkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) { return info.param.label; });

TEST_F(DeepLinkTest, LaterLobbyOperationsLogThatTheyAreNotAvailableOnce)
{
    EXPECT_TRUE(module->resolveLink("Pann", DialogParentReference()));
    EXPECT_TRUE(module->resolveLink("Pbob", DialogParentReference()));
    EXPECT_EQ(log.count("findPlayer not available"), 1u);
}

TEST_F(AppModuleTest, LinksToTheLobbyAssertWithoutALobbyModule)
{
    EXPECT_THROW(module->resolveLink("Pjohn", DialogParentReference()), PAssert);
    EXPECT_THROW(module->resolveLink("table#1", DialogParentReference()), PAssert);
    EXPECT_THROW(module->resolveLink("vipstore", DialogParentReference()), PAssert);
    EXPECT_FALSE(module->resolveLink("news", DialogParentReference()));
}

struct SchemeCase
{
    const char* label;
    const char* url;
    uint32_t mask;
    const char* rest; // null: none
};

const SchemeCase schemeCases[] = {
    {"LocalCapitals", "LOCAL://go", 6, "go"},
    {"LocalMixed", "Local://go", 6, "go"},
    {"BareScheme", "://go", 6, "go"},
    {"LocalNeedsItsBit", "local://go", 3, nullptr},
    {"LocalWordAlone", "local", 4, nullptr},
    {"LocalEmptyRest", "local://", 4, nullptr},
    {"Edition", "KestruneBE://x/y", 2, "x/y"},
    {"EditionAfterLocalWord", "localkestrunebe://x", 6, "x"},
    {"EditionEmptyRest", "kestrunebe://", 7, nullptr},
    {"EditionNeedsItsBit", "kestrunebe://x", 4, nullptr},
    {"AnyBrandScheme", "kestrune7x://open", 1, "open"},
    {"AnyBrandSchemeEmptyRest", "kestrunefoo://", 1, nullptr},
    {"BrandWordAlone", "kestrune", 1, nullptr},
    {"AnyBrandNeedsItsBit", "kestrune7x://open", 6, nullptr},
    {"OtherScheme", "https://x", 7, nullptr},
    {"Null", nullptr, 7, nullptr},
};

class InternalScheme : public testing::TestWithParam<SchemeCase>
{
};

TEST_P(InternalScheme, StripsTheClientScheme)
{
    const char* rest = AppModule::stripInternalScheme(GetParam().url, GetParam().mask);
    if (!GetParam().rest)
        EXPECT_EQ(rest, nullptr);
    else
        EXPECT_STREQ(rest, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(Urls, InternalScheme, testing::ValuesIn(schemeCases),
                         [](const testing::TestParamInfo<SchemeCase>& info) { return info.param.label; });

TEST_F(DeepLinkTest, InternalUrlsWithMaskSixRunTheSameCommandText)
{
    for (const char* url : {"LOCAL://go", "Local://go", "://go"})
        EXPECT_FALSE(module->tryInternalUrl(url, false, 6, false)) << url;
    EXPECT_EQ(log.count("~c2l { go }"), 3u);
    EXPECT_TRUE(module->tryInternalUrl("LOCAL://award-status", true, 6, false));
    EXPECT_EQ(log.count("invalid url"), 0u);
}

TEST_F(DeepLinkTest, OpenInternalUrlLogsWhatItCannotRun)
{
    EXPECT_FALSE(module->openInternalUrl("https://x.example/", false, 0, false));
    EXPECT_TRUE(log.has("invalid url 'https://x.example/'"));
    // Kind 1: only the edition's scheme.
    EXPECT_FALSE(module->openInternalUrl("local://award-status", false, 1, false));
    EXPECT_TRUE(log.has("invalid url 'local://award-status'"));
    EXPECT_TRUE(module->openInternalUrl("kestrunebe://award-status", false, 1, false));
    // Restricted: a command not allowed from outside is refused.
    EXPECT_FALSE(module->openInternalUrl("kestrunebe://exit-client", false, 1, true));
    EXPECT_TRUE(log.has("invalid url 'kestrunebe://exit-client'"));
    // Kind 3: the local scheme.
    EXPECT_TRUE(module->openInternalUrl("://award-status", false, 3, false));
    // Kind 0: any scheme of the brand word.
    EXPECT_TRUE(module->openInternalUrl("kestrunepoker://award-status", false, 0, false));
}
