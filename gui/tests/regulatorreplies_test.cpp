#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/accountrevalidationdialogs.h"
#include "gui/helptemplate.h"
#include "gui/i18n/i18n_template.h"
#include "gui/passwordresetparam.h"
#include "gui/regulatorreplies.h"
#include "gui/resetpassworddialogs.h"
#include "plib/perror.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
CommMsgBody questionsBody(uint16_t count, const char* first, const char* second)
{
    CommMsgBody body;
    body.composeUINT16(count).composeUINT32(11).composeString(first).composeUINT32(12).composeString(second);
    return body;
}

struct QuestionsCase
{
    const char* name;
    uint16_t count;
    const char* first;
    const char* second;
    std::vector<std::string> expected; // the list's question texts
};

class SecurityQuestionList : public testing::TestWithParam<QuestionsCase>
{
};

TEST_P(SecurityQuestionList, HasCountEntriesAndFillsTheFirstTwoFromNonEmptyTexts)
{
    const QuestionsCase& c = GetParam();
    const CommMsgBody body = questionsBody(c.count, c.first, c.second);
    CommMsgParser parser(body);
    std::vector<ChallengeAnswer> list;
    parseChallengeQuestions(parser, list);
    std::vector<std::string> got;
    for (const ChallengeAnswer& entry : list)
        got.push_back(entry.question.c_str());
    EXPECT_EQ(got, c.expected);
    if (list.size() > 1 && *c.second) {
        EXPECT_EQ(list[1].index, 1);
    }
    EXPECT_TRUE(parser.parseEnded());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecurityQuestionList,
    testing::Values(QuestionsCase{"None", 0, "Pet?", "City?", {}},
                    QuestionsCase{"Two", 2, "Pet?", "City?", {"Pet?", "City?"}},
                    QuestionsCase{"TwoWithAnEmptyFirst", 2, "", "City?", {"", "City?"}},
                    QuestionsCase{"OneWithAnEmptyFirstKeepsNoSecond", 1, "", "City?", {""}},
                    QuestionsCase{"OneTakesTheFirst", 1, "Pet?", "City?", {"Pet?"}},
                    QuestionsCase{"ThreeLeaveTheThirdEmpty", 3, "Pet?", "City?", {"Pet?", "City?", ""}}),
    [](const testing::TestParamInfo<QuestionsCase>& info) { return std::string(info.param.name); });

TEST(RegulatorReplies, ACountTheDataCannotHoldIsRefusedBeforeAnythingIsSized)
{
    // Questions: both pairs are read first; an absurd count is a parse error.
    const CommMsgBody many = questionsBody(65535, "Pet?", "City?");
    CommMsgParser questions(many);
    std::vector<ChallengeAnswer> list;
    EXPECT_THROW(parseChallengeQuestions(questions, list), PParserError);
    // Cards: a count of four billion with one card behind it ends in the reader's error.
    CommMsgBody cards;
    cards.composeUINT32(0xFFFFFFFF).composeString("x").composeString("**** 1234").composeUINT16(2024);
    for (int i = 0; i < 6; ++i)
        cards.composeBYTE(1);
    CommMsgParser cardParser(cards);
    LastUsedCardsReply reply;
    EXPECT_THROW(reply.parse(cardParser), PParserError);
}

TEST(RegulatorReplies, QuestionsReplyTakesTheSmsFlagOnlyWhenPresentAndRefusesABadBool)
{
    CommMsgBody withFlag;
    withFlag.composeBOOL(true).composeUINT16(0).composeUINT32(0).composeString("").composeUINT32(0).composeString("");
    CommMsgBody without;
    without.copyFrom(withFlag);
    withFlag.composeBOOL(true);
    PasswordResetQuestionsReply reply;
    CommMsgParser first(withFlag);
    reply.parse(first);
    EXPECT_TRUE(reply.addressRequired);
    EXPECT_TRUE(reply.smsOffered);
    CommMsgParser second(without);
    reply.parse(second);
    EXPECT_FALSE(reply.smsOffered);

    CommMsgBody badBool;
    badBool.composeBYTE(2);
    CommMsgParser bad(badBool);
    EXPECT_THROW(reply.parse(bad), PParserError);
}

TEST(RegulatorReplies, CardsTakeTheDateOfTheirTimeStampAndAPinReplyItsPhoneTail)
{
    CommMsgBody body;
    body.composeUINT32(1).composeString("unused").composeString("**** 1234").composeUINT16(2024);
    for (uint8_t b : {5, 6, 7, 8, 9, 0})
        body.composeBYTE(b);
    LastUsedCardsReply cards;
    CommMsgParser parser(body);
    cards.parse(parser);
    ASSERT_EQ(cards.cards.size(), 1u);
    EXPECT_STREQ(cards.cards[0].mask.c_str(), "**** 1234");
    EXPECT_EQ(cards.cards[0].year, 2024);
    EXPECT_EQ(cards.cards[0].month, 5);
    EXPECT_EQ(cards.cards[0].day, 6);
    EXPECT_TRUE(parser.parseEnded());

    for (const auto& [phone, tail] : std::vector<std::pair<const char*, const char*>>{
             {"0123456789", "789"}, {"12", "12"}, {"", ""}}) {
        CommMsgBody pin;
        pin.composeString(phone).composeBOOL(true);
        CommMsgParser pinParser(pin);
        RecoverPinReply reply;
        reply.parse(pinParser);
        EXPECT_STREQ(reply.phoneTail(), tail) << phone;
    }
    CommMsgBody noFlag;
    noFlag.composeString("0123456789");
    CommMsgParser noFlagParser(noFlag);
    RecoverPinReply reply;
    EXPECT_THROW(reply.parse(noFlagParser), PParserError);
}

struct AnswersCase
{
    const char* name;
    std::vector<std::pair<int32_t, const char*>> entries; // index, answer
    const char* answer1;
    const char* answer2;
};

class ChallengeAnswerPlacement : public testing::TestWithParam<AnswersCase>
{
};

TEST_P(ChallengeAnswerPlacement, PutsTheAnswersIntoTheRequestsTwoFields)
{
    std::vector<ChallengeAnswer> answers;
    for (const auto& [index, answer] : GetParam().entries) {
        answers.emplace_back(index, "Q");
        answers.back().answer = answer;
    }
    PString answer1("x"), answer2("y");
    placeChallengeAnswers(answers, answer1, answer2);
    EXPECT_STREQ(answer1.c_str(), GetParam().answer1);
    EXPECT_STREQ(answer2.c_str(), GetParam().answer2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChallengeAnswerPlacement,
    testing::Values(AnswersCase{"None", {}, "", ""}, AnswersCase{"TwoInListOrder", {{1, "b"}, {0, "a"}}, "b", "a"},
                    AnswersCase{"OneNumberedZero", {{0, "a"}}, "a", ""},
                    AnswersCase{"OneNumberedOne", {{1, "b"}}, "", "b"},
                    AnswersCase{"ThreeSendNone", {{0, "a"}, {1, "b"}, {2, "c"}}, "", ""}),
    [](const testing::TestParamInfo<AnswersCase>& info) { return std::string(info.param.name); });

TEST(PasswordResetParam, FourShapesFillTheirFieldsAndTakeTheAnswersOver)
{
    const PasswordResetParam plain = PasswordResetParam::noProof("u", "e");
    EXPECT_EQ(plain.mode, 0);
    const PasswordResetParam address = PasswordResetParam::byAddress("u", "e", "AB 1", "1 Road");
    EXPECT_EQ(address.mode, 1);
    EXPECT_STREQ(address.postalCode.c_str(), "AB 1");
    EXPECT_STREQ(address.address.c_str(), "1 Road");
    std::vector<ChallengeAnswer> answers(2);
    const PasswordResetParam byAnswers = PasswordResetParam::byAnswers("u", "e", answers, "");
    EXPECT_EQ(byAnswers.mode, 2);
    EXPECT_EQ(byAnswers.questions.size(), 2u);
    EXPECT_TRUE(answers.empty());
    const PasswordResetParam sms = PasswordResetParam::bySms("u", "e", "3212345");
    EXPECT_EQ(sms.mode, 3);
    EXPECT_STREQ(sms.phone.c_str(), "3212345");
    for (const PasswordResetParam* p : {&plain, &address, &byAnswers, &sms}) {
        EXPECT_STREQ(p->userId.c_str(), "u");
        EXPECT_STREQ(p->email.c_str(), "e");
        EXPECT_EQ(p->retryArg, 0);
        EXPECT_EQ(p->retryPopupType, 0);
    }
}

TEST(HelpValueTemplate, ResolvesItsVariablesWithoutRegardToCaseAndNothingForOthers)
{
    I18nTemplate help;
    help.parse(PString("<MAGIC.S>sent to <SPELL.phone>, <SPELL.PHONE><SPELL.other>.</MAGIC.S>"), false, '<', '>');
    HelpValueTemplate values;
    values.addVariable("PHONE", "789");
    values.addVariable("AREA", "32");
    values.sortVariables();
    PString out;
    ASSERT_TRUE(help.expandSection(&values, out, "S"));
    EXPECT_STREQ(out.c_str(), "sent to 789, 789.");
}

struct TemplateCase
{
    const char* name;
    const char* text;
    bool flat;
    char open, close;
    const char* section; // expanded with variables as "{name}"; null: the top section
    const char* expected;
};

class TemplateReader : public testing::TestWithParam<TemplateCase>
{
};

// Writes a variable as {name}.
class BracesProcessor : public I18nTemplateProcessor
{
public:
    void processVariable(PString& out, const char* name, const char*) override
    {
        out.append("{").append(name).append("}");
    }
};

TEST_P(TemplateReader, ReadsSectionsAndVariables)
{
    const TemplateCase& c = GetParam();
    I18nTemplate t;
    t.parse(PString(c.text), c.flat, c.open, c.close);
    BracesProcessor braces;
    PString out;
    t.expandSection(&braces, out, c.section);
    EXPECT_STREQ(out.c_str(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateReader,
    testing::Values(
        TemplateCase{"TextOutsideSectionsIsDropped", "a<MAGIC.X>b<SPELL.V>c</MAGIC.X>d", false, '<', '>', "X", "b{V}c"},
        TemplateCase{"TwoSectionsOfOneNameJoin", "<MAGIC.X>1</MAGIC.X><MAGIC.X>2</MAGIC.X>", false, '<', '>', "X",
                     "12"},
        TemplateCase{"AnEndNamingTheBeginningCloses", "<MAGIC.XY>1</MAGIC.X>", false, '<', '>', "XY", "1"},
        TemplateCase{"FlatWithBrackets", "Hello[SPELL.NAME]!", true, '[', ']', nullptr, "Hello{NAME}!"},
        TemplateCase{"OtherTagsStayText", "<MAGIC.X><b>bold</b></MAGIC.X>", false, '<', '>', "X", "<b>bold</b>"},
        TemplateCase{"FlatTagWithoutCloseEndsTheReading", "Hi[SPELL.NAME", true, '[', ']', nullptr, "Hi"}),
    [](const testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

TEST(TemplateReader, MalformedSectionsAreAssertions)
{
    for (const char* text : {"<MAGIC.X>1</MAGIC.Y>", "<MAGIC.X>1", "<MAGIC.X><MAGIC.Y>", "</MAGIC.X>",
                             "<SPELL.V>", "<MAGIC.X><SPELL.V"}) {
        I18nTemplate t;
        EXPECT_THROW(t.parse(PString(text), false, '<', '>'), PAssert) << text;
    }
}

TEST(AccountDialogs, CharacterFiltersTakeWhatEachFieldAccepts)
{
    struct Row
    {
        const char* element;
        uint16_t typed;
        bool taken;
        uint16_t stored;
    };
    const Row rows[] = {{"zip_post", 'a', true, 'A'},          {"zip_post", '/', false, '/'},
                        {"zip_post", '*', true, '*'},          {"mobile-phone-country", '+', false, '+'},
                        {"mobile-phone-number", '(', true, '('}, {"address", '/', true, '/'}};
    for (const Row& row : rows) {
        uint16_t c = row.typed;
        EXPECT_EQ(ResetPasswordByAddrDialog::filterCharacter(row.element, c), row.taken) << row.element << row.typed;
        EXPECT_EQ(c, row.stored);
    }
    uint16_t letter = 'x';
    EXPECT_FALSE(AccountRevalidationSMSDialog::filterCharacter("securitycode", letter));
    EXPECT_FALSE(AccountRevalidationFIDialog::filterCharacter("creditcard", letter));
}

TEST(AccountDialogs, EnhancedResultKeepsItsKindOnlyForAKnownKindWithoutError)
{
    const struct
    {
        uint32_t kind;
        int32_t error;
        uint32_t kept;
    } rows[] = {{2, 0, 2}, {3, 0, 3}, {4, 0, 1}, {0, 0, 1}, {2, 2, 1}};
    for (const auto& row : rows) {
        EnhancedPasswordResultDialog dialog(DialogParentReference(), nullptr, 0x8000058, row.kind, "", row.error);
        EXPECT_EQ(dialog.getKind(), row.kept) << row.kind << " " << row.error;
    }
}
} // namespace
