#include "gui/challengequestionsdialogs.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/dialogitems.h"
#include "gui/regulatorconnection.h"
#include "gui/tests/logindialogtestutil.h"
#include "gui/useraccount.h"
#include "gui/wyxpoker.h"

namespace
{
const SecurityQuestions offered = {{3, "Your first pet?"}, {9, "Your town?"}, {12, "Mother's <name>?"}};

// The security-question dialogs opened over the lobby as the regulator opens them, filled and
// clicked as the user would.
class ChallengeQuestionsDialogTest : public LogInDialogTest
{
protected:
    void TearDown() override
    {
        currentUserAccount.clear();
        LogInDialogTest::TearDown();
    }

    template<class D>
    D& open(D* made)
    {
        EXPECT_TRUE(openOverLobby(made));
        opened = made;
        return *made;
    }
    ChallengeQuestionsDialog& questions(SecurityQuestions list, int32_t setupMode)
    {
        return open(new ChallengeQuestionsDialog(&owner, std::move(list), setupMode,
                                                 ChallengeQuestionsDialog::dialogIdValue));
    }
    AnswerChallengeQuestionsDialog& answers()
    {
        return open(new AnswerChallengeQuestionsDialog(module->getLobbyModule().getRegulatorConnection(), &owner,
                                                       offered, AnswerChallengeQuestionsDialog::dialogIdValue));
    }
    int32_t openedId() const { return opened->getDialogId(); }
    void type(const char* element, const char* text) { engine().setItemText(openedId(), element, text); }
    void choose(const char* element, const char* value) { engine().selectItemOption(openedId(), element, value); }
    bool okEnabled() { return engine().isItemEnabled(openedId(), "ok"); }
    std::string chosen(const char* element)
    {
        PString value;
        dialogGetSelected(*opened, element, value);
        return value.c_str();
    }
    std::string variable(SimpleDialog& dialog, const char* name, const void* context = nullptr)
    {
        PString out;
        dialog.resolveVariable(out, name, context);
        return out.c_str();
    }

    Dialog* opened = nullptr;
};

std::vector<std::string> sectionIds(const DialogSections& sections)
{
    std::vector<std::string> ids;
    for (const DialogSection& section : sections)
        ids.push_back(section.id.c_str());
    return ids;
}
} // namespace

TEST_F(ChallengeQuestionsDialogTest, TheFirstTwoQuestionsArePreselectedAndTheSameQuestionTwiceKeepsOkOff)
{
    questions(offered, 1);
    EXPECT_EQ(chosen("question1"), "3");
    EXPECT_EQ(chosen("question2"), "9");
    EXPECT_FALSE(okEnabled());
    type("answer1", "Rex");
    type("answer2", "Leeds");
    EXPECT_TRUE(okEnabled());
    choose("question2", "3");
    EXPECT_FALSE(okEnabled());
    choose("question2", "12");
    EXPECT_TRUE(okEnabled());
}

TEST_F(ChallengeQuestionsDialogTest, FewerThanTwoQuestionsPreselectNothing)
{
    questions({{3, "Your first pet?"}}, 1);
    EXPECT_EQ(chosen("question1"), "");
    EXPECT_EQ(chosen("question2"), "");
}

namespace
{
struct AnswerCase
{
    const char* name;
    const char* answer1;
    const char* answer2;
    bool ok;
};
class ChallengeAnswerLength : public ChallengeQuestionsDialogTest, public ::testing::WithParamInterface<AnswerCase>
{
};
} // namespace

TEST_P(ChallengeAnswerLength, OkNeedsTwoCharactersInEachTrimmedAnswer)
{
    const AnswerCase& c = GetParam();
    questions(offered, 1);
    type("answer1", c.answer1);
    type("answer2", c.answer2);
    EXPECT_EQ(okEnabled(), c.ok);
    answers();
    type("answer1", c.answer1);
    type("answer2", c.answer2);
    EXPECT_EQ(okEnabled(), c.ok);
}

INSTANTIATE_TEST_SUITE_P(Answers, ChallengeAnswerLength,
                         ::testing::Values(AnswerCase{"TwoCharacters", "ab", "cd", true},
                                           AnswerCase{"OneCharacter", "a", "cd", false},
                                           AnswerCase{"SpacesAroundOne", "  a  ", "cd", false},
                                           AnswerCase{"SecondEmpty", "ab", "", false},
                                           AnswerCase{"TwoUtf8Characters", "\x10\xc3\x9f\xc3\xa9", "cd", true},
                                           AnswerCase{"OneUtf8Character", "\x10\xc3\x9f", "cd", false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(ChallengeQuestionsDialogTest, SavingPostsOneWithTheTrimmedAnswersAndTheChosenIds)
{
    ChallengeQuestionsDialog& d = questions(offered, 1);
    type("answer1", "  blue whale ");
    type("answer2", "\tcat");
    choose("question2", "12");
    engine().click(openedId(), "ok");
    EXPECT_EQ(owner.results, (std::vector<int32_t>{1}));
    EXPECT_EQ(d.getAnswer1(), PString("blue whale"));
    EXPECT_EQ(d.getAnswer2(), PString("cat"));
    EXPECT_EQ(d.getQuestionId1(), 3u);
    EXPECT_EQ(d.getQuestionId2(), 12u);
}

TEST_F(ChallengeQuestionsDialogTest, TheTemplateShowsTheModeAndEachOfferedQuestion)
{
    ChallengeQuestionsDialog& setup = questions(offered, 1);
    DialogSections sections;
    setup.includedSections("REMOVE", sections);
    EXPECT_TRUE(sections.empty());
    setup.includedSections("DESCRIPTION", sections);
    setup.includedSections("QUESTIONS", sections);
    EXPECT_EQ(sectionIds(sections),
              (std::vector<std::string>{"CHALLENGE-QUESTIONS.SETUP", "CHALLENGE-QUESTIONS.QUESTION",
                                        "CHALLENGE-QUESTIONS.QUESTION", "CHALLENGE-QUESTIONS.QUESTION"}));
    EXPECT_EQ(variable(setup, "QUESTION_ID", &sections[3]), "12");
    EXPECT_EQ(variable(setup, "QUESTION", &sections[3]), "Mother&apos;s &lt;name&gt;?");

    ChallengeQuestionsDialog& edit = questions(offered, 0);
    sections.clear();
    edit.includedSections("DESCRIPTION", sections);
    edit.includedSections("REMOVE", sections);
    EXPECT_EQ(sectionIds(sections), (std::vector<std::string>{"CHALLENGE-QUESTIONS.EDIT", "CHALLENGE-QUESTIONS.REMOVE"}));
    EXPECT_NE(variable(setup, "TITLE"), variable(edit, "TITLE"));
}

TEST_F(ChallengeQuestionsDialogTest, DecliningTheRemovalKeepsTheDialogAndConfirmingPostsTwoHundredFiftySix)
{
    questions(offered, 0);
    engine().click(openedId(), "remove");
    ASSERT_NE(module->findDialogById(ChallengeQuestionsDialog::removeConfirmDialogId), nullptr);
    engine().press(ChallengeQuestionsDialog::removeConfirmDialogId, 257, false);
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findDialogById(ChallengeQuestionsDialog::removeConfirmDialogId), nullptr);
    EXPECT_NE(module->findDialogById(ChallengeQuestionsDialog::dialogIdValue), nullptr);
    EXPECT_TRUE(owner.results.empty());

    engine().click(openedId(), "remove");
    engine().press(ChallengeQuestionsDialog::removeConfirmDialogId, 256, false);
    htmltest::pumpMainLoop();
    EXPECT_EQ(module->findDialogById(ChallengeQuestionsDialog::removeConfirmDialogId), nullptr);
    EXPECT_EQ(owner.results, (std::vector<int32_t>{256}));
}

TEST_F(ChallengeQuestionsDialogTest, TheAnswerDialogShowsTheUsersQuestionsAmongThoseOffered)
{
    currentUserAccount.details.challengeQuestion1 = 9;
    currentUserAccount.details.challengeQuestion2 = 40; // no longer offered
    AnswerChallengeQuestionsDialog& d = answers();
    EXPECT_EQ(variable(d, "QUESTION1"), "Your town?");
    EXPECT_EQ(variable(d, "QUESTION2"), "");
}

TEST_F(ChallengeQuestionsDialogTest, TheVerdictClosesTheAnswerDialogOrAsksAgain)
{
    AnswerChallengeQuestionsDialog& d = answers();
    const size_t before = openDialogs();
    EXPECT_TRUE(d.ProcessSignal(2, nullptr));
    EXPECT_EQ(openDialogs(), before + 1); // the wrong-answers box over the dialog
    EXPECT_TRUE(owner.results.empty());
    EXPECT_TRUE(d.ProcessSignal(1, nullptr));
    EXPECT_TRUE(d.ProcessSignal(3, nullptr));
    EXPECT_FALSE(d.ProcessSignal(4, nullptr));
    EXPECT_EQ(owner.results, (std::vector<int32_t>{1, 256}));
    engine().click(openedId(), "cancel");
    EXPECT_EQ(owner.results, (std::vector<int32_t>{1, 256, 0}));
}
