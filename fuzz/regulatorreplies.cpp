// The unauthenticated regulator's replies as its sessions read them: the reply's code and text,
// the site identifier of a site switch, then each reply's own fields.
#include "fuzz/fuzzbody.h"
#include "fuzz/fuzzinput.h"
#include "gui/errorreply.h"
#include "gui/regulatorreplies.h"

namespace
{
template<class Reply>
void readFields(CommMsgParser& parser)
{
    Reply reply;
    reply.parse(parser);
}

void readChallengeQuestions(CommMsgParser& parser)
{
    std::vector<ChallengeAnswer> questions;
    parseChallengeQuestions(parser, questions);
}

using FieldReader = void (*)(CommMsgParser&);
const FieldReader readers[] = {readFields<PasswordResetQuestionsReply>, readFields<EnhancedResetReply>,
                               readFields<RevalidationMethodsReply>, readFields<LastUsedCardsReply>,
                               readFields<RecoverPinReply>, readChallengeQuestions};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t which = in.byte();
    const CommMsgBody body = fuzzBodyOf(in.rest());
    fuzzRun([&] {
        CommMsgParser parser(body);
        const ErrorReply head = ErrorReply::parse(parser);
        if (head.code == 464) {
            uint32_t site = 0;
            parser.parseUINT32(site);
        }
        else if (!head.failed())
            readers[which % std::size(readers)](parser);
    });
    return 0;
}
