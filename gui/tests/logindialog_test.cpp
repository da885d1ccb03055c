#include "gui/logindialog.h"

#include <string>
#include <vector>

#include "gui/modalstateguard.h"
#include "gui/tests/analyticstestutil.h"
#include "gui/tests/logindialogtestutil.h"

namespace
{
constexpr bool notModal = false;

class LogInDialogBehaviour : public LogInDialogTest
{
protected:
    LogInDialog& showLogIn(bool guestAllowed = true, uint8_t moneyMode = 0, HtmlSignalInterface* to = nullptr)
    {
        return show(std::make_unique<LogInDialog>(to ? to : &owner, notModal, guestAllowed, moneyMode,
                                                  LogInDialog::dialogIdValue));
    }

    void remember(const char* name, const char* password, bool on)
    {
        AppModule::AuthCredentials credentials;
        credentials.userName = name;
        credentials.password = password;
        credentials.storePassword = on;
        module->setAuth(credentials);
    }
};

// The guest request writes the guest account into the dialog's fields, then signals 0.
class GuestAnsweredLogInDialog : public LogInDialog
{
public:
    using LogInDialog::LogInDialog;
    void receiveGuestAccount(const char* name, const char* pass)
    {
        userName = name;
        password = pass;
        ProcessSignal(0, nullptr);
    }
};

struct UserIdCase
{
    const char* name;
    const char* typed;
    const char* handedOver;
};

class LogInUserId : public LogInDialogBehaviour, public testing::WithParamInterface<UserIdCase>
{
};

const UserIdCase userIdCases[] = {
    {"OneWord", "alice", "alice"},
    {"SpacesAroundAndBetweenWordsShrinkToOne", "   two   words  ", "two words"},
    {"TabInsideStays", "tab\tinside", "tab\tinside"},
    {"Utf8FormIsDecodedAndKeptInTheClientEncoding", "\x10\xC3\xA9l   \xC3\xA8ve", "\xE9l \xE8ve"},
    {"EuroSignGoesBackToTheCodePage", "\x10\xE2\x82\xAC  x", "\x80 x"},
    {"CharacterOutsideTheCodePageKeepsTheUtf8Form", "\x10\xCE\xA9  x", "\x10\xCE\xA9 x"},
    {"TrimmingEndsTheNameAtAnUndecodableUtf8Byte", "\x10" "a\xFF  b", "a"},
    {"UndefinedCodePageByteIsDropped", "a\x81 b", "a b"},
    {"TruncatedSequenceEndsTheName", "\x10" "ab \xE2\x82", "ab"},
};
} // namespace

TEST_P(LogInUserId, OkHandsOverTheTrimmedUserIdWithOneSpaceBetweenWordsAndThePasswordUnchanged)
{
    const UserIdCase& c = GetParam();
    LogInDialog& d = showLogIn();
    type("username", c.typed);
    type("password", "  pass  word ");
    tick("remember", 1);
    click("ok");
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_EQ(std::string(d.getUserName().c_str()), c.handedOver);
    EXPECT_STREQ(d.getPassword().c_str(), "  pass  word ");
    EXPECT_TRUE(d.isRemember());
}

INSTANTIATE_TEST_SUITE_P(Cases, LogInUserId, testing::ValuesIn(userIdCases),
                         [](const testing::TestParamInfo<UserIdCase>& info) { return info.param.name; });

TEST_F(LogInDialogBehaviour, ResetHandsOverTheUserIdExactlyAsTyped)
{
    LogInDialog& d = showLogIn();
    type("username", "  two   words ");
    click("reset");
    EXPECT_EQ(owner.results, std::vector<int32_t>{257});
    EXPECT_STREQ(d.getUserName().c_str(), "  two   words ");
}

TEST_F(LogInDialogBehaviour, EachCommandPostsItsResultAsButtonOrLink)
{
    const struct
    {
        const char* element;
        int32_t result;
    } rows[] = {{"cancel", 0}, {"create", 256}, {"reset", 257}, {"social-media-user", 259}, {"ok", 1}};
    for (const auto& row : rows) {
        for (int32_t event : {6, 11}) {
            showLogIn();
            owner.results.clear();
            dialog->onElementEvent(event, row.element);
            EXPECT_EQ(owner.results, std::vector<int32_t>{row.result}) << row.element << " event " << event;
        }
    }
    showLogIn();
    owner.results.clear();
    click("unknown");
    click("guest");
    EXPECT_TRUE(owner.results.empty());
    EXPECT_TRUE(log.has("LogInDialog: the guest account request is not available"));
}

TEST_F(LogInDialogBehaviour, OpeningFillsTheStoredCredentialsAndFocusesWhatIsMissing)
{
    const struct
    {
        const char* name;
        const char* user;
        const char* password;
        bool remembered;
        const char* shownPassword;
        int32_t ticked;
        const char* focus;
        bool okEnabled;
    } rows[] = {
        {"RememberedPassword", "alice", "s3cret", true, "s3cret", 1, "ok", true},
        {"PasswordNotRemembered", "alice", "s3cret", false, "", 0, "password", false},
        {"NobodyStored", "", "", false, "", 0, "username", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (*row.user)
            remember(row.user, row.password, row.remembered);
        else
            remember("", "", false);
        LogInDialog& d = showLogIn();
        EXPECT_EQ(text("username"), row.user);
        EXPECT_EQ(text("password"), row.shownPassword);
        int32_t state = -1;
        dialog->itemMessage("remember", 2, &state);
        EXPECT_EQ(state, row.ticked);
        EXPECT_EQ(d.isRemember(), row.ticked == 1);
        EXPECT_EQ(focused(), row.focus);
        EXPECT_EQ(enabled("ok"), row.okEnabled);
    }
}

TEST_F(LogInDialogBehaviour, UserNameOfUserIniIsOfferedWhenNobodyIsLoggedIn)
{
    module->setUserIniString("User", "Name", "bob");
    LogInDialog& d = showLogIn();
    EXPECT_STREQ(d.getUserName().c_str(), "bob");
    EXPECT_EQ(text("username"), "bob");
    EXPECT_EQ(focused(), "password");
}

TEST_F(LogInDialogBehaviour, OkIsEnabledOnlyWhileBothFieldsHoldACharacter)
{
    showLogIn();
    const struct
    {
        const char* element;
        const char* text;
        bool okEnabled;
    } steps[] = {
        {"password", "x", false}, {"username", "   ", false}, {"username", " a ", true},
        {"password", "", false},  {"password", " ", true},     {"username", "\t", false},
    };
    for (const auto& step : steps) {
        type(step.element, step.text);
        EXPECT_EQ(enabled("ok"), step.okEnabled) << step.element << " '" << step.text << "'";
    }
}

TEST_F(LogInDialogBehaviour, GuestCredentialsArePostedAsGuestLogInAndNeverRemembered)
{
    auto made = std::make_unique<GuestAnsweredLogInDialog>(&owner, notModal, true, 0, LogInDialog::dialogIdValue);
    GuestAnsweredLogInDialog& d = show(std::move(made));
    tick("remember", 1);
    d.receiveGuestAccount("", "pw");
    d.receiveGuestAccount("guest1", "");
    EXPECT_TRUE(owner.results.empty());
    dialog->onElementEvent(6, "ok");
    owner.results.clear();
    d.receiveGuestAccount("guest1", "pw");
    EXPECT_EQ(owner.results, std::vector<int32_t>{258});
    EXPECT_FALSE(d.isRemember());
    EXPECT_STREQ(d.getUserName().c_str(), "guest1");
    EXPECT_FALSE(d.ProcessSignal(1, nullptr));
}

TEST_F(LogInDialogBehaviour, WithoutOwnerTheClickPostsNothing)
{
    auto made = std::make_unique<LogInDialog>(nullptr, notModal, true, 0, LogInDialog::dialogIdValue);
    show(std::move(made));
    type("username", "alice");
    type("password", "pw");
    click("ok");
    click("cancel");
    EXPECT_TRUE(owner.results.empty());
}

TEST_F(LogInDialogBehaviour, ConstructorKeepsWhatTheFrameworkPassesAndSeesTheLandingScreen)
{
    LogInDialog& plain = showLogIn(false, 1);
    EXPECT_FALSE(plain.isGuestAllowed());
    EXPECT_EQ(plain.getMoneyMode(), 1);
    EXPECT_FALSE(plain.isLandingScreenOpen());
    EXPECT_STREQ(plain.getTemplateId(), "LOGIN");
    EXPECT_EQ(plain.getDialogId(), 4102);

    ASSERT_TRUE(openOverLobby(new SimpleDialog(nullptr, "LANDING", LogInDialog::landingScreenDialogId)));
    EXPECT_TRUE(showLogIn().isLandingScreenOpen());
}

TEST_F(LogInDialogBehaviour, VariablesIncludeTheSectionsOfTheFeaturesAndGuestPermission)
{
    const struct
    {
        const char* name;
        uint64_t features;
        bool guestAllowed;
        const char* user;
        const char* guest;
        const char* social;
    } rows[] = {
        {"NoFeatures", 0, false, "VIZU-LOGIN.USER", "", ""},
        {"EmailLogIn", 1ull << 20, false, "VIZU-LOGIN.USER-EMAIL", "", ""},
        {"GuestAndSocial", 1ull << 0, true, "VIZU-LOGIN.USER", "VIZU-LOGIN.GUEST", "VIZU-LOGIN.SOCIAL-MEDIA-USER"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AppModule::getLobbyModule().storeClientFeatures(row.features, 0);
        LogInDialog& d = showLogIn(row.guestAllowed);
        auto sections = [&d](const char* variable) {
            DialogSections out;
            d.includedSections(variable, out);
            std::string joined;
            for (const DialogSection& section : out)
                joined += section.id.c_str();
            return joined;
        };
        EXPECT_EQ(sections("USER"), row.user);
        EXPECT_EQ(sections("GUEST"), row.guest);
        EXPECT_EQ(sections("SOCIAL-MEDIA-USER"), row.social);
        EXPECT_EQ(sections("OTHER"), "");
    }
}

TEST_F(LogInDialogBehaviour, AModalPromptCountsOneModalStateForItsLifetime)
{
    const int32_t before = ModalStateGuard::activeCount();
    show(std::make_unique<LogInDialog>(&owner, true, true, 0, LogInDialog::dialogIdValue));
    EXPECT_EQ(ModalStateGuard::activeCount(), before + 1);
    {
        ModalStateGuard nested(true);
        ModalStateGuard inactive(false);
        EXPECT_EQ(ModalStateGuard::activeCount(), before + 2);
    }
    close();
    EXPECT_EQ(ModalStateGuard::activeCount(), before);
    showLogIn();
    EXPECT_EQ(ModalStateGuard::activeCount(), before);
    EXPECT_EQ(log.count("the lobby window's modal state not available"), 1u);
}

TEST_F(LogInDialogBehaviour, ThePasswordNeverReachesTheLog)
{
    remember("alice", "Rem3mbered", true);
    showLogIn();
    type("password", "Typ3dSecret");
    click("ok");
    close();
    EXPECT_EQ(log.count("Rem3mbered"), 0u);
    EXPECT_EQ(log.count("Typ3dSecret"), 0u);
}

TEST_F(LogInDialogBehaviour, TheWindowAndEachAttemptAreReportedToTheAnalytics)
{
    AnalyticsEndpoint analytics(*module);
    module->ensureAnalyticsConnection();
    showLogIn();
    type("username", "alice");
    type("password", "secret");
    click("ok");
    ASSERT_TRUE(analytics.pumpUntilIdle());
    const std::vector<std::string> bodies = analytics.recorder.takeBodies(4);
    ASSERT_EQ(bodies.size(), 4u);
    for (int i : {0, 1})
        EXPECT_NE(bodies[i].find("&t=screenview&cd=%2Flogin&"), std::string::npos) << bodies[i];
    for (int i : {2, 3})
        EXPECT_NE(bodies[i].find("&t=event&ec=Login%255FWindow&ea=Login%255FAttempt&cd33="), std::string::npos)
            << bodies[i];

    ASSERT_TRUE(openOverLobby(new SimpleDialog(nullptr, "LANDING", LogInDialog::landingScreenDialogId)));
    showLogIn();
    ASSERT_TRUE(analytics.pumpUntilIdle());
    for (const std::string& body : analytics.recorder.takeBodies(2))
        EXPECT_NE(body.find("&t=screenview&cd=kr7%252Dtest%252Dlogin&"), std::string::npos) << body;
    EXPECT_TRUE(analytics.recorder.nothingMore());
}
