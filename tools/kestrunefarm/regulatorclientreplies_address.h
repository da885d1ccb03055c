#ifndef tools_kestrunefarm_regulatorclientreplies_address_h_included
#define tools_kestrunefarm_regulatorclientreplies_address_h_included

#include <cstdint>

class CommMsgBody;
class RegulatorClientScript;

// The farm's answers to the migration step, the address search and its configuration, the consent,
// the promotional code, the link code and the casino switch, from these keys of [regulatorclient]
// (each may end in ".<n>" for the n-th request of its number):
//   migration.error, migration.text      7105: the code; the text only when the key is given (a
//                                        reply of the code alone without it)
//   findaddress.error, findaddress.text  7181: the code and, when not 0, its text
//   findaddress.matches                  the matches, ";" between them, each five texts separated
//                                        by "|": street, city, state, country code, postal code
//   findaddress.count                    the count sent ahead of the matches (default: their number)
//   addressconfig.error                  7211: the code (no text follows)
//   addressconfig.entries                the entries, ";" between them, each "<type>,<hex body>"
//   addressconfig.count                  the count sent ahead of the entries (default: their number)
//   consent.error, consent.text          1110
//   promocode.error, promocode.text      7163
//   linkcode.error, linkcode.text        7115; linkcode.code the UINT32 link code after code 0
//   casino.error, casino.text            7207
void composeMigrationReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                           CommMsgBody& reply);
void composeFindAddressReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                             CommMsgBody& reply);
void composeAddressConfigReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                               CommMsgBody& reply);
void composeLinkCodeReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                          CommMsgBody& reply);
// The common head alone, under the row's key prefix.
void composeConsentReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                         CommMsgBody& reply);
void composePromoCodeReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                           CommMsgBody& reply);
void composeCasinoReply(const RegulatorClientScript& script, uint32_t round, const CommMsgBody& request,
                        CommMsgBody& reply);

#endif
