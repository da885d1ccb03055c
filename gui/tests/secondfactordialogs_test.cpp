#include "gui/secondfactordialogs.h"

#include <string>
#include <vector>

#include "gui/tests/logindialogtestutil.h"
#include "plib/commsrvtime.h"
#include "rovazuz2a/commcliconn.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
std::string sectionIds(const DialogSections& sections)
{
    std::string joined;
    for (const DialogSection& section : sections)
        joined += std::string(section.id.c_str()) + ";";
    return joined;
}

template<class D>
std::string sectionsOf(D& dialog, const char* variable)
{
    DialogSections out;
    dialog.includedSections(variable, out);
    return sectionIds(out);
}

struct ClickCase
{
    int32_t event;
    const char* element;
    int32_t result;
};

class SecondFactorTest : public LogInDialogTest
{
protected:
    void SetUp() override
    {
        LogInDialogTest::SetUp();
        module->setCaption("Kestrune");
        PassCodeDialog::lastTokenCode() = "";
    }

    // Each command of the table on a fresh dialog posts its result.
    template<class Make>
    void expectResults(Make make, std::initializer_list<ClickCase> rows)
    {
        for (const ClickCase& row : rows) {
            show(make());
            owner.results.clear();
            dialog->onElementEvent(row.event, row.element);
            EXPECT_EQ(owner.results, std::vector<int32_t>{row.result}) << row.element;
        }
    }

    bool masked(const char* element) { return engine().isItemMasked(id(), element); }
    int32_t checked(const char* element)
    {
        int32_t state = -1;
        dialog->itemMessage(element, 2, &state);
        return state;
    }

    PassCodeDialog& showPassCode(int32_t mode = PassCodeDialog::modeFirstRequest)
    {
        return show(std::make_unique<PassCodeDialog>(&owner, mode, PassCodeDialog::dialogIdValue));
    }
};

// The locale's order of the date fields, for one test.
class DateOrder
{
public:
    explicit DateOrder(const char* order) : saved(i18nInternalTable)
    {
        const CliMsgId id = CliMsgId::find("TXTINT_DatePickerFormat");
        slots.assign(saved.slots, saved.slots + static_cast<size_t>(i18nLocaleTable().count) * saved.count);
        slots[id.index] = {order, 0};
        i18nInternalTable = {slots.data(), saved.count, false};
    }
    ~DateOrder() { i18nInternalTable = saved; }
    DateOrder(const DateOrder&) = delete;
    DateOrder& operator=(const DateOrder&) = delete;

private:
    PMsgDataTable saved;
    std::vector<PMsgTextSlot> slots;
};

// Stands for the lobby's connection: keeps what is posted on it.
class LobbyPosts : public CommClientConnection
{
public:
    explicit LobbyPosts(CommClientGuardFactory& factory) : CommClientConnection(factory) {}
    void post(uint32_t msgId, CommMsgBody& body) override
    {
        posted.push_back(msgId);
        if (body._size() == 4)
            CommMsgParser(body).parseUINT32(lastCode);
    }
    std::vector<uint32_t> posted;
    uint32_t lastCode = 0;
};
} // namespace

TEST_F(SecondFactorTest, PassCodeOpensAsTheOptionSaysAndTakesTenCharacters)
{
    showPassCode();
    EXPECT_FALSE(enabled("ok"));
    EXPECT_FALSE(masked("passcode"));
    EXPECT_EQ(checked("show-rsa-chars"), 1);
    EXPECT_EQ(focused(), "passcode");
    const struct
    {
        const char* typed;
        bool okEnabled;
    } lengths[] = {{"123456789", false}, {"1234567890", true}, {"12345678901", false}, {"", false}};
    for (const auto& row : lengths) {
        type("passcode", row.typed);
        EXPECT_EQ(enabled("ok"), row.okEnabled) << row.typed;
    }

    tick("show-rsa-chars", 0);
    click("show-rsa-chars");
    EXPECT_TRUE(masked("passcode"));
    EXPECT_EQ(module->getVizuOptionInt("ShowRsaChars", 1), 0);
    showPassCode();
    EXPECT_TRUE(masked("passcode"));
    EXPECT_EQ(checked("show-rsa-chars"), 0);
}

TEST_F(SecondFactorTest, PassCodeIsSplitIntoTokenPinAndCodeAndACodeUsedBeforeIsRefused)
{
    PassCodeDialog& first = showPassCode();
    type("passcode", "1234567890");
    click("ok");
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_STREQ(first.getTokenPin().c_str(), "1234");
    EXPECT_STREQ(first.getTokenCode().c_str(), "567890");
    EXPECT_STREQ(PassCodeDialog::lastTokenCode().c_str(), "567890");

    owner.results.clear();
    showPassCode(PassCodeDialog::modeNextCode);
    type("passcode", "9999567890");
    click("ok");
    EXPECT_TRUE(owner.results.empty());
    EXPECT_EQ(text("passcode"), "9999");
    EXPECT_EQ(focused(), "passcode");
    EXPECT_TRUE(log.has("Headless dialog 0 (MSGBOX) shown: text 'TXTCLI_You_have_already_used_this_RSA_ELL', "
                        "caption 'Kestrune', buttons 1:TXTCLI_OK, icon 48"))
        << log.text();

    type("passcode", "9999567891");
    click("ok");
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_STREQ(PassCodeDialog::lastTokenCode().c_str(), "567891");
    EXPECT_EQ(log.count("567891"), 0u);
}

TEST_F(SecondFactorTest, PassCodeMessageAndCommandsFollowTheMode)
{
    const struct
    {
        int32_t mode;
        const char* sections;
    } modes[] = {{0, "AUTH-PASSCODE;"}, {1, "AUTH-ERROR;"}, {2, "AUTH-NEXT;"}, {3, ""}};
    for (const auto& row : modes)
        EXPECT_EQ(sectionsOf(showPassCode(row.mode), "MESSAGE"), row.sections) << row.mode;
    EXPECT_EQ(sectionsOf(showPassCode(), "ERROR"), "");
    expectResults([this] { return std::make_unique<PassCodeDialog>(&owner, 0, PassCodeDialog::dialogIdValue); },
                  {{6, "lost", 256}, {6, "cancel", 0}});
}

TEST_F(SecondFactorTest, DigitOnlyItemsAcceptOnlyDigits)
{
    const struct
    {
        bool (*filter)(const char*, uint16_t&);
        const char* item;
        const char* other;
    } rows[] = {
        {PassCodeDialog::filterCharacter, "passcode", "show-rsa-chars"},
        {OneTimePassDialog::filterCharacter, "pin", "password"},
        {DateOfBirthDialog::filterCharacter, "day", "ok"},
        {DateOfBirthDialog::filterCharacter, "month", "ok"},
        {DateOfBirthDialog::filterCharacter, "year", "ok"},
        {ValidationInstallId_SMS::filterCharacter, "validation-code", "resend"},
    };
    for (const auto& row : rows) {
        for (uint16_t c : {uint16_t('0'), uint16_t('9')}) {
            EXPECT_TRUE(row.filter(row.item, c)) << row.item;
        }
        for (uint16_t c : {uint16_t('a'), uint16_t(' '), uint16_t('/'), uint16_t(':'), uint16_t(0x0660)}) {
            EXPECT_FALSE(row.filter(row.item, c)) << row.item << " " << c;
            EXPECT_TRUE(row.filter(row.other, c)) << row.other;
        }
    }
}

TEST_F(SecondFactorTest, OneTimePasswordNeedsExactlyFourPinDigitsAndEightCharacters)
{
    auto make = [this](bool showError) {
        return std::make_unique<OneTimePassDialog>(&owner, showError, OneTimePassDialog::dialogIdValue);
    };
    show(make(false));
    EXPECT_FALSE(enabled("ok"));
    EXPECT_EQ(focused(), "pin");
    const struct
    {
        const char* pin;
        const char* password;
        bool okEnabled;
    } rows[] = {
        {"1234", "abcdefgh", true},   {"123", "abcdefgh", false},  {"12345", "abcdefgh", false},
        {"1234", "abcdefg", false},   {"1234", "abcdefghi", false},
        {"1234", "\x10\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9\xCE\xA9", true},
    };
    for (const auto& row : rows) {
        type("pin", row.pin);
        type("password", row.password);
        EXPECT_EQ(enabled("ok"), row.okEnabled) << row.pin << " " << row.password;
    }
    type("password", "Otp-pass");
    click("ok");
    auto& d = static_cast<OneTimePassDialog&>(*dialog);
    EXPECT_EQ(owner.results, std::vector<int32_t>{1});
    EXPECT_STREQ(d.getPin().c_str(), "1234");
    EXPECT_STREQ(d.getPassword().c_str(), "Otp-pass");
    EXPECT_EQ(log.count("Otp-pass"), 0u);

    expectResults([&] { return make(false); },
                  {{6, "cancel", 0}, {11, "sms", 256}, {6, "sms", 256}, {6, "limited", 257}, {11, "limited", 257}});
}

TEST_F(SecondFactorTest, OneTimePasswordSectionsFollowTheErrorAndTheValidatedMobile)
{
    const struct
    {
        bool showError;
        uint64_t userFlags;
        const char* error;
        const char* sms;
    } rows[] = {
        {false, 0, "", ""},
        {true, 0, "AUTH-OTP-ERROR;", ""},
        {false, OneTimePassDialog::userFlagValidatedMobile, "", "AUTH-OTP-SMS;"},
        {true, ~OneTimePassDialog::userFlagValidatedMobile, "AUTH-OTP-ERROR;", ""},
    };
    for (const auto& row : rows) {
        module->setUserFlags(row.userFlags);
        auto& d = show(std::make_unique<OneTimePassDialog>(&owner, row.showError, 4108));
        EXPECT_EQ(sectionsOf(d, "ERROR"), row.error);
        EXPECT_EQ(sectionsOf(d, "SMS"), row.sms);
    }
}

TEST_F(SecondFactorTest, DateOfBirthFieldsMoveTheFocusInTheLocalesOrder)
{
    const struct
    {
        const char* order;
        const char* element;
        const char* typed;
        const char* focus;
    } rows[] = {
        {"DMY", "day", "1", ""},          {"DMY", "day", "12", "month"},    {"DMY", "month", "07", "year"},
        {"DMY", "year", "1990", ""},      {"DMY", "year", "199", ""},       {"MDY", "month", "12", "day"},
        {"MDY", "day", "31", "year"},     {"YMD", "year", "1990", "month"}, {"dmy", "day", "12", ""},
        {"YDM", "day", "05", "month"},    {"YDM", "year", "2001", "day"},
    };
    for (const auto& row : rows) {
        DateOrder order(row.order);
        show(std::make_unique<DateOfBirthDialog>(&owner, false, DateOfBirthDialog::dialogIdValue));
        type(row.element, row.typed);
        EXPECT_EQ(focused(), row.focus) << row.order << " " << row.element << " " << row.typed;
    }
}

TEST_F(SecondFactorTest, DateOfBirthIsCheckedAgainstTheLobbyYearBeforeItIsPosted)
{
    CommSrvTime now;
    now._year = 2026;
    now._month = 6;
    now._day = 1;
    module->setLobbyTime(now, 0);
    const struct
    {
        const char* name;
        const char* day;
        const char* month;
        const char* year;
        const char* refusal; // "" when posted
    } rows[] = {
        {"SeventeenYearsEvenAfterTheBirthday", "1", "1", "2009", "TXTCLI_Please_note_that_you_need_to_b_ELL"},
        {"EighteenYearsEvenBeforeTheBirthday", "31", "12", "2008", ""},
        {"BornAfterTheLobbyYear", "1", "1", "2030", "TXTCLI_Please_note_that_you_need_to_b_ELL"},
        {"HundredAndTenYears", "1", "1", "1916", ""},
        {"HundredAndElevenYears", "1", "1", "1915", "TXTCLI_Invalid_Date_of_BirthX"},
        {"NoSuchDay", "31", "4", "1990", "TXTCLI_Invalid_Date_of_BirthX"},
        {"LeapDay", "29", "2", "2000", ""},
        {"LeapDayOfACenturyYear", "29", "2", "1900", "TXTCLI_Invalid_Date_of_BirthX"},
        {"MonthThirteen", "1", "13", "1990", "TXTCLI_Invalid_Date_of_BirthX"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DateOfBirthDialog& d =
            show(std::make_unique<DateOfBirthDialog>(&owner, false, DateOfBirthDialog::dialogIdValue));
        owner.results.clear();
        type("day", row.day);
        type("month", row.month);
        type("year", row.year);
        EXPECT_TRUE(enabled("ok"));
        const std::string refusalLine = "Headless dialog 0 (MSGBOX) shown: text '" + std::string(row.refusal);
        const size_t boxes = log.count("Headless dialog 0 (MSGBOX) shown");
        const size_t refusals = log.count(refusalLine);
        click("ok");
        if (*row.refusal) {
            EXPECT_TRUE(owner.results.empty());
            EXPECT_EQ(log.count(refusalLine), refusals + 1);
            EXPECT_EQ(log.count("Headless dialog 0 (MSGBOX) shown"), boxes + 1);
        } else {
            EXPECT_EQ(owner.results, std::vector<int32_t>{1});
            EXPECT_EQ(d.getDate()._year, static_cast<uint16_t>(atoi(row.year)));
            EXPECT_EQ(d.getDate()._month, atoi(row.month));
            EXPECT_EQ(d.getDate()._day, atoi(row.day));
        }
    }
}

TEST_F(SecondFactorTest, DateOfBirthStartsFromThePreviousAttemptAndEnablesOkOnlyWhenComplete)
{
    module->setAuthUserName("alice", nullptr);
    module->useAuthWithDateOfBirth(1990u | 7u << 16 | 24u << 24);
    DateOfBirthDialog& d = show(std::make_unique<DateOfBirthDialog>(&owner, true, DateOfBirthDialog::dialogIdValue));
    EXPECT_EQ(d.getDate()._year, 1990);
    EXPECT_EQ(d.getDate()._month, 7);
    EXPECT_EQ(d.getDate()._day, 24);
    EXPECT_EQ(d.getPackedDate(), 1990u | 7u << 16 | 24u << 24);
    type("day", "x");
    EXPECT_FALSE(enabled("ok"));
    EXPECT_EQ(d.getDate()._day, 0);
    type("day", "3");
    EXPECT_TRUE(enabled("ok"));
    EXPECT_EQ(sectionsOf(d, "ERROR"), "DATE-OF-BIRTH.ERROR;");
    {
        DateOrder order("DMY");
        EXPECT_EQ(sectionsOf(d, "DOB"), "DATE-OF-BIRTH.DATE-DMY;");
    }
    auto& plain = show(std::make_unique<DateOfBirthDialog>(&owner, false, DateOfBirthDialog::dialogIdValue));
    EXPECT_EQ(sectionsOf(plain, "ERROR"), "");
    expectResults([this] { return std::make_unique<DateOfBirthDialog>(&owner, false, 4110); }, {{6, "cancel", 0}});
}

TEST_F(SecondFactorTest, InstallValidationGoesOverTheLobbysConnectionAndKeepsTheDialogOpen)
{
    show(std::make_unique<ValidationInstallId_SMS>(&owner, ValidationInstallId_SMS::dialogIdValue));
    const size_t windows = engine().dialogs().size();
    const struct
    {
        const char* typed;
        bool okEnabled;
    } lengths[] = {{"123", false}, {"1234", true}, {"1234567", true}, {"", false}};
    for (const auto& row : lengths) {
        type("validation-code", row.typed);
        EXPECT_EQ(enabled("ok"), row.okEnabled) << row.typed;
    }

    type("validation-code", "004711");
    click("ok");
    click("resend");
    EXPECT_EQ(log.count("ValidationInstallId_SMS: the lobby connection is not available"), 2u);

    LobbyPosts lobby(module->getUniformGuardFactory());
    AppModule::getLobbyModule().setClientConnection(&lobby);
    click("ok");
    click("resend");
    AppModule::getLobbyModule().setClientConnection(nullptr);
    EXPECT_EQ(lobby.posted, (std::vector<uint32_t>{597, 599}));
    EXPECT_EQ(lobby.lastCode, 4711u);
    EXPECT_TRUE(owner.results.empty());
    EXPECT_EQ(engine().dialogs().size(), windows);

    expectResults([this] { return std::make_unique<ValidationInstallId_SMS>(&owner, 4128); }, {{6, "cancel", 0}});
}

TEST_F(SecondFactorTest, AuthErrorCommandsPostTheirResults)
{
    auto& d = show(std::make_unique<AuthErrorDialog>(&owner, AuthErrorDialog::dialogIdValue));
    EXPECT_STREQ(d.getTemplateId(), "USER-AUTH-ERROR");
    expectResults([this] { return std::make_unique<AuthErrorDialog>(&owner, 4111); },
                  {{6, "ok", 1}, {6, "cancel", 0}, {6, "reset", 256}});
}

TEST_F(SecondFactorTest, EachDialogHasItsTemplateAndWithoutOwnerPostsNothing)
{
    std::vector<std::unique_ptr<Dialog>> made;
    made.push_back(std::make_unique<PassCodeDialog>(nullptr, 0, 4107));
    made.push_back(std::make_unique<OneTimePassDialog>(nullptr, false, 4108));
    made.push_back(std::make_unique<DateOfBirthDialog>(nullptr, false, 4110));
    made.push_back(std::make_unique<ValidationInstallId_SMS>(nullptr, 4128));
    made.push_back(std::make_unique<AuthErrorDialog>(nullptr, 4111));
    const char* templates[] = {"AUTH", "AUTH-OTP", "DATE-OF-BIRTH", "VALIDATE-INSTALLID-SMS", "USER-AUTH-ERROR"};
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_STREQ(made[i]->getTemplateId(), templates[i]);
        show(std::move(made[i]));
        click("cancel");
    }
    EXPECT_TRUE(owner.results.empty());
}
