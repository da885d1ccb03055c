#ifndef gui_challengequestionsdialogs_h_included
#define gui_challengequestionsdialogs_h_included

#include <cstdint>
#include <vector>

#include "gui/dialog.h"
#include "gui/dialogsections.h"
#include "gui/secrettext.h"

class RegulatorConnection;

// One security question the regulator offers.
struct SecurityQuestion
{
    uint32_t id = 0;
    PString text;
};
using SecurityQuestions = std::vector<SecurityQuestion>;
class CommMsgParser;
// The regulator's list (reply 7139 after its code): UINT16 count, then per question UINT32 id and
// STRING text, appended to out in order. The count sizes nothing: a list that ends early is the
// parser's PParserError.
void readSecurityQuestions(CommMsgParser& parser, SecurityQuestions& out);

// Chooses the two security questions and types their answers. Set-up mode (setupMode not 0) or
// edit mode, which also offers their removal. Results: 1 save (the trimmed answers and the chosen
// ids in the getters), 0 cancel, 256 removal confirmed. Main thread only.
class ChallengeQuestionsDialog : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4550;
    static constexpr int32_t removeConfirmDialogId = 4552;

    ChallengeQuestionsDialog(HtmlSignalInterface* owner, SecurityQuestions questions, int32_t setupMode,
                             int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // The removal confirmation's answer: 256 (yes) posts 256; the box goes in every case.
    bool ProcessDialogSignal(Dialog* child, int32_t code) override;
    // "TITLE"; inside a "CHALLENGE-QUESTIONS.QUESTION" section (context: that DialogSection, whose
    // value is the question's index) "QUESTION_ID" and "QUESTION".
    void resolveVariable(PString& out, const char* name, const void* context) override;
    // "DESCRIPTION", "REMOVE" (edit mode only) and "QUESTIONS" (one section per offered question).
    void includedSections(const char* variable, DialogSections& out);

    const SecurityQuestions& getQuestions() const { return questions; }
    bool isSetupMode() const { return setupMode != 0; }
    const SecretText& getAnswer1() const { return answer1; }
    const SecretText& getAnswer2() const { return answer2; }
    uint32_t getQuestionId1() const { return questionId1; }
    uint32_t getQuestionId2() const { return questionId2; }

private:
    void updateOk();

    const SecurityQuestions questions;
    const int32_t setupMode;
    SecretText answer1;
    SecretText answer2;
    uint32_t questionId1 = 0;
    uint32_t questionId2 = 0;
};

// Asks for the answers to the user's current questions before they may be changed; "ok" has the
// regulator check them while the dialog stays open. Results: 1 right, 256 too many wrong attempts,
// 0 cancel. Main thread only.
class AnswerChallengeQuestionsDialog : public SimpleDialog
{
public:
    static constexpr int32_t dialogIdValue = 4551;

    // regulator: not owned; it outlives the dialog (the lobby module holds both).
    AnswerChallengeQuestionsDialog(RegulatorConnection& regulator, HtmlSignalInterface* owner,
                                   SecurityQuestions questions, int32_t dialogId);

    bool ProcessDialogEvent(int32_t event, const char* element) override;
    // The regulator's verdict: 1 right, 2 wrong (told, the dialog stays), 3 too many attempts.
    bool ProcessSignal(int32_t id, void* data) override;
    // "QUESTION1" and "QUESTION2": the texts of the user's current questions among those offered.
    void resolveVariable(PString& out, const char* name, const void* context) override;

    const SecurityQuestions& getQuestions() const { return questions; }

private:
    void updateOk();

    RegulatorConnection& regulator;
    const SecurityQuestions questions;
    SecretText answer1;
    SecretText answer2;
};

#endif
