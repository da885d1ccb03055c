#ifndef tools_kestrunefarm_regulatorclientreplies_account_h_included
#define tools_kestrunefarm_regulatorclientreplies_account_h_included

#include <cstdint>

class CommMsgBody;
class RegulatorClientScript;

// The answers to the account-detail updates, the log-in options and the security-question requests
// of a logged-in client, from section [regulatorclient] (each key may end in ".<n>" for the n-th
// request of its number). Every answer starts with "<prefix>error" (INT16, default 0) and, when
// not 0, "<prefix>text"; after that:
//   update.       389 -> 390: with error 344, STRING "" and STRING update.phone; then, for 0 or
//                 344 when update.reconnect is given, STRING "", BOOL update.reconnect, BOOL false
//   questions.    7138 -> 7139: on success UINT16 questions.count (default: the number of entries of
//                 questions.list) and the entries of questions.list, "<id>:<text>" with ";" between
//   reminder.     7168 -> 7169
//   answers.      7170 -> 7171: on success BOOL answers.correct, BOOL answers.second
//   removal.      7172 -> 7173
//   stopprompt.   7174 -> 7175
//   cancelprompt. 7176 -> 7177
//   <prefix>extra bytes in hexadecimal appended to any of these answers (a sub-code, the attempts
//                 left, a nested body, or bytes too many)
void composeUpdateReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                        CommMsgBody& reply);
void composeQuestionsReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                           CommMsgBody& reply);
void composeAnswersReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                         CommMsgBody& reply);
// The answers that are the code and text alone (then the extra bytes); one per prefix.
void composeReminderReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                          CommMsgBody& reply);
void composeRemovalReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                         CommMsgBody& reply);
void composeStopPromptReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                            CommMsgBody& reply);
void composeCancelPromptReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                              CommMsgBody& reply);

#endif
