#include "gui/challengequestionsdialogs.h"

#include <cstdlib>
#include <cstring>

#include "gui/dialogitems.h"
#include "gui/i18n/htmlescape.h"
#include "gui/msgbox.h"
#include "gui/regulatorconnection.h"
#include "gui/useraccount.h"
#include "gui/ustring.h"
#include "gui/wyxpoker.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr size_t minAnswerLength = 2;
constexpr const char* questionSection = "CHALLENGE-QUESTIONS.QUESTION";

bool is(const char* element, const char* name)
{
    return element && PString::compareIgnoreCase(element, name) == 0;
}

// The offered question's text, escaped for the page; nothing for an id not offered.
void appendQuestionText(PString& out, const SecurityQuestions& questions, uint32_t id)
{
    for (const SecurityQuestion& question : questions)
        if (question.id == id) {
            htmlEscapeMultiline(out, question.text.c_str());
            return;
        }
}

// The option's value of a select box as a question id (0 when none is chosen).
uint32_t selectedQuestion(HtmlDialog& dialog, const char* element)
{
    PString value;
    dialogGetSelected(dialog, element, value);
    return static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10));
}

void selectQuestion(HtmlDialog& dialog, const char* element, uint32_t id)
{
    PString value;
    value.appendUint(id);
    dialogSetSelected(dialog, element, value.c_str());
}

// Reads an answer field into its holder; true when it was one of the two.
bool readAnswer(HtmlDialog& dialog, const char* element, SecretText& answer1, SecretText& answer2)
{
    if (is(element, "answer1"))
        return dialogGetSecret(dialog, "answer1", answer1);
    if (is(element, "answer2"))
        return dialogGetSecret(dialog, "answer2", answer2);
    return false;
}

bool longEnough(SecretText& answer1, SecretText& answer2)
{
    const bool first = validateMinLength(answer1, minAnswerLength);
    const bool second = validateMinLength(answer2, minAnswerLength);
    return first && second;
}
} // namespace

void readSecurityQuestions(CommMsgParser& parser, SecurityQuestions& out)
{
    uint16_t count = 0;
    parser.parseUINT16(count);
    for (uint16_t i = 0; i < count; ++i) {
        SecurityQuestion question;
        const char* text;
        parser.parseUINT32(question.id).parseString(text);
        question.text = text;
        out.push_back(std::move(question));
    }
}

ChallengeQuestionsDialog::ChallengeQuestionsDialog(HtmlSignalInterface* owner, SecurityQuestions questions_,
                                                   int32_t setupMode_, int32_t dialogId)
    : SimpleDialog(owner, "CHALLENGE-QUESTIONS", dialogId), questions(std::move(questions_)), setupMode(setupMode_)
{
}

void ChallengeQuestionsDialog::updateOk()
{
    questionId1 = selectedQuestion(*this, "question1");
    questionId2 = selectedQuestion(*this, "question2");
    const bool enough = longEnough(answer1, answer2);
    dialogEnable(*this, "ok", enough && questionId1 != questionId2);
}

bool ChallengeQuestionsDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 0) {
        if (questions.size() >= 2) {
            selectQuestion(*this, "question1", questions[0].id);
            selectQuestion(*this, "question2", questions[1].id);
        }
        if (!answer1.isEmpty())
            dialogSetText(*this, "answer1", answer1.c_str());
        if (!answer2.isEmpty())
            dialogSetText(*this, "answer2", answer2.c_str());
        updateOk();
        return true;
    }
    if (event == 8 && readAnswer(*this, element, answer1, answer2)) {
        updateOk();
        return true;
    }
    if (is(element, "question1") || is(element, "question2")) {
        updateOk();
        return true;
    }
    if (event != 6)
        return false;
    if (is(element, "ok") || is(element, "cancel")) {
        dialogPostResult(*this, is(element, "ok") ? 1 : 0);
        return true;
    }
    if (is(element, "remove")) {
        std::unique_ptr<Dialog> box =
            std::make_unique<MsgBox>(this, "TXTCLI_Are_you_sure_you_want_to_remov_ELL_5", "TXTCLI_Confirm",
                                     MsgBoxButtonsYesNo, msgBoxIconQuestion, removeConfirmDialogId, 1);
        AppModuleFacade::openDialog(box, getParentReference(), 1, false, nullptr, 1,
                                    HtmlDialogCreateParam::defaultPlacement);
        return true;
    }
    return false;
}

bool ChallengeQuestionsDialog::ProcessDialogSignal(Dialog* child, int32_t code)
{
    if (!child || child->getDialogId() != removeConfirmDialogId)
        return SimpleDialog::ProcessDialogSignal(child, code);
    Dialog* alive = child;
    if (AppModuleFacade::destroyDialogIfAlive(alive))
        delete child;
    if (code == MsgBoxButtonsYesNo[0].id)
        dialogPostResult(*this, 256);
    return true;
}

void ChallengeQuestionsDialog::resolveVariable(PString& out, const char* name, const void* context)
{
    if (strcmp(name, "TITLE") == 0) {
        formatMessageHtml(out, CliMsgId(setupMode ? "TXTCLI_Setup_Security_Questions"
                                                  : "TXTCLI_Edit_Security_Questions"));
        return;
    }
    const DialogSection* section = static_cast<const DialogSection*>(context);
    if (!section || section->id != questionSection || section->value < 0 ||
        static_cast<size_t>(section->value) >= questions.size())
        return;
    const SecurityQuestion& question = questions[static_cast<size_t>(section->value)];
    if (strcmp(name, "QUESTION_ID") == 0)
        out.appendUint(question.id);
    else if (strcmp(name, "QUESTION") == 0)
        htmlEscapeMultiline(out, question.text.c_str());
}

void ChallengeQuestionsDialog::includedSections(const char* variable, DialogSections& out)
{
    if (strcmp(variable, "DESCRIPTION") == 0)
        out.push_back({setupMode ? "CHALLENGE-QUESTIONS.SETUP" : "CHALLENGE-QUESTIONS.EDIT"});
    else if (strcmp(variable, "REMOVE") == 0 && !setupMode)
        out.push_back({"CHALLENGE-QUESTIONS.REMOVE"});
    else if (strcmp(variable, "QUESTIONS") == 0)
        for (size_t i = 0; i < questions.size(); ++i)
            out.push_back({questionSection, static_cast<int32_t>(i)});
}

AnswerChallengeQuestionsDialog::AnswerChallengeQuestionsDialog(RegulatorConnection& regulator_,
                                                               HtmlSignalInterface* owner,
                                                               SecurityQuestions questions_, int32_t dialogId)
    : SimpleDialog(owner, "ANSWER_CHALLENGE_QUESTIONS", dialogId), regulator(regulator_),
      questions(std::move(questions_))
{
}

void AnswerChallengeQuestionsDialog::updateOk()
{
    dialogEnable(*this, "ok", longEnough(answer1, answer2));
}

bool AnswerChallengeQuestionsDialog::ProcessDialogEvent(int32_t event, const char* element)
{
    if (event == 8 && readAnswer(*this, element, answer1, answer2)) {
        updateOk();
        return true;
    }
    if (event != 6)
        return false;
    if (is(element, "ok")) {
        // The answers as typed, untrimmed; the copies here go as soon as the request holds its own.
        std::vector<PString> answers(2);
        dialogGetText(*this, "answer1", answers[0]);
        dialogGetText(*this, "answer2", answers[1]);
        regulator.rqValidateChallengeAnswers(getParentReference(), *this, answers);
        for (PString& answer : answers)
            commGuardWipe(answer);
        return true;
    }
    if (is(element, "cancel")) {
        dialogPostResult(*this, 0);
        return true;
    }
    return false;
}

bool AnswerChallengeQuestionsDialog::ProcessSignal(int32_t id, void* data)
{
    switch (id) {
    case 1:
        dialogPostResult(*this, 1);
        return true;
    case 3:
        dialogPostResult(*this, 256);
        return true;
    case 2:
        AppModule::instance().reportWithAppCaption("TXTCLI_The_answers_to_your_security_q_ELL", getParentReference(),
                                                   0, 0);
        return true;
    default:
        return SimpleDialog::ProcessSignal(id, data);
    }
}

void AnswerChallengeQuestionsDialog::resolveVariable(PString& out, const char* name, const void*)
{
    if (strcmp(name, "QUESTION1") == 0)
        appendQuestionText(out, questions, static_cast<uint32_t>(currentUserAccount.details.challengeQuestion1));
    else if (strcmp(name, "QUESTION2") == 0)
        appendQuestionText(out, questions, static_cast<uint32_t>(currentUserAccount.details.challengeQuestion2));
}
