#include "gui/passwordresetparam.h"

#include "plib/perror.h"
#include "rovazuz2a/commguard.h"
#include "rovazuz2a/commmsgbody.h"

ChallengeAnswer::ChallengeAnswer(const ChallengeAnswer& other)
    : index(other.index), question(other.question), answer(other.answer)
{
}

ChallengeAnswer::ChallengeAnswer(ChallengeAnswer&& other) noexcept
    : index(other.index), question(std::move(other.question)), answer(std::move(other.answer))
{
}

ChallengeAnswer& ChallengeAnswer::operator=(const ChallengeAnswer& other)
{
    if (this != &other) {
        commGuardWipe(answer);
        index = other.index;
        question = other.question;
        answer = other.answer;
    }
    return *this;
}

ChallengeAnswer& ChallengeAnswer::operator=(ChallengeAnswer&& other) noexcept
{
    if (this != &other) {
        commGuardWipe(answer);
        index = other.index;
        question = std::move(other.question);
        answer = std::move(other.answer);
    }
    return *this;
}

ChallengeAnswer::~ChallengeAnswer()
{
    commGuardWipe(answer);
}

void parseChallengeQuestions(CommMsgParser& parser, std::vector<ChallengeAnswer>& out)
{
    uint16_t count = 0;
    uint32_t number = 0;
    const char* first = nullptr;
    const char* second = nullptr;
    parser.parseUINT16(count).parseUINT32(number).parseString(first).parseUINT32(number).parseString(second);
    if (count > maxChallengeQuestions)
        throw PParserError("too many security questions");
    out.clear();
    out.resize(count);
    size_t places = count;
    if (places && *first) {
        out[0] = ChallengeAnswer(0, first);
        --places;
    }
    if (places && *second && out.size() > 1)
        out[1] = ChallengeAnswer(1, second);
}

void placeChallengeAnswers(const std::vector<ChallengeAnswer>& answers, PString& answer1, PString& answer2)
{
    answer1.assign("");
    answer2.assign("");
    if (answers.size() == 2) {
        answer1.assign(answers[0].answer.c_str());
        answer2.assign(answers[1].answer.c_str());
    }
    else if (answers.size() == 1)
        (answers[0].index == 0 ? answer1 : answer2).assign(answers[0].answer.c_str());
}

PasswordResetParam PasswordResetParam::noProof(const char* userId, const char* email)
{
    PasswordResetParam param;
    param.userId.assign(userId);
    param.email.assign(email);
    return param;
}

PasswordResetParam PasswordResetParam::byAddress(const char* userId, const char* email, const char* postalCode,
                                                 const char* address)
{
    PasswordResetParam param = noProof(userId, email);
    param.mode = 1;
    param.postalCode.assign(postalCode);
    param.address.assign(address);
    return param;
}

PasswordResetParam PasswordResetParam::byAnswers(const char* userId, const char* email,
                                                 std::vector<ChallengeAnswer>& answers, const char* extra)
{
    PasswordResetParam param = noProof(userId, email);
    param.mode = 2;
    param.questions = std::move(answers);
    answers.clear();
    param.extra.assign(extra);
    return param;
}

PasswordResetParam PasswordResetParam::bySms(const char* userId, const char* email, const char* phoneDigits)
{
    PasswordResetParam param = noProof(userId, email);
    param.mode = 3;
    param.phone.assign(phoneDigits);
    return param;
}
