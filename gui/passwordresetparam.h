#ifndef gui_passwordresetparam_h_included
#define gui_passwordresetparam_h_included

#include <cstdint>
#include <vector>

#include "plib/pstring.h"

class CommMsgParser;

// One security question of an account with the user's answer; the answer is wiped when the entry
// goes.
struct ChallengeAnswer
{
    int32_t index = 0; // 0 the first question, 1 the second
    PString question;
    PString answer;

    ChallengeAnswer() = default;
    ChallengeAnswer(int32_t index_, const char* question_) : index(index_), question(question_) {}
    ChallengeAnswer(const ChallengeAnswer& other);
    ChallengeAnswer(ChallengeAnswer&& other) noexcept;
    ChallengeAnswer& operator=(const ChallengeAnswer& other);
    ChallengeAnswer& operator=(ChallengeAnswer&& other) noexcept;
    ~ChallengeAnswer();
};

// Reads the server's security-question list: a count, then always two {number, text} pairs. The
// list has count entries, the first two filled from non-empty texts; the count sizes it only once
// both pairs have been read, and never beyond maxChallengeQuestions (a PParserError above).
void parseChallengeQuestions(CommMsgParser& parser, std::vector<ChallengeAnswer>& out);
constexpr uint16_t maxChallengeQuestions = 64;

// The two answer fields of a reset or recovery request: with two entries their answers in order;
// with one its answer in the first field for index 0, else in the second; otherwise both empty.
void placeChallengeAnswers(const std::vector<ChallengeAnswer>& answers, PString& answer1, PString& answer2);

// What a password reset or a user-id recovery sends, in one of four shapes (mode 0 no proof, 1
// postal address, 2 answers to the security questions, 3 reset by SMS). Copied into sessions and
// retry boxes; the answers are wiped with the copy.
struct PasswordResetParam
{
    int32_t mode = 0;
    PString userId;
    PString email;
    PString extra;
    PString address;
    PString postalCode;
    std::vector<ChallengeAnswer> questions;
    PString phone; // digits only
    int32_t retryArg = 0;
    int32_t retryPopupType = 0;

    static PasswordResetParam noProof(const char* userId, const char* email);
    static PasswordResetParam byAddress(const char* userId, const char* email, const char* postalCode,
                                        const char* address);
    // Takes the answers over.
    static PasswordResetParam byAnswers(const char* userId, const char* email, std::vector<ChallengeAnswer>& answers,
                                        const char* extra);
    static PasswordResetParam bySms(const char* userId, const char* email, const char* phoneDigits);
};

#endif
