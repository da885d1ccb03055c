#ifndef gui_userinfoupdate_h_included
#define gui_userinfoupdate_h_included

#include <cstdint>

class CommMsgBody;

// The user-info update every account request of the regulator sends (message 389, answered by 390).
inline constexpr uint32_t userInfoUpdateMsgId = 389;
inline constexpr uint32_t userInfoUpdateReplyId = 390;

// The items a request adds itself, beside those of composeUserInfo.
enum UserInfoRequestItem : uint32_t
{
    userInfoLoginOptions = 0x80000,     // BOOL: the password option is off
    userInfoRealMoneyFlag = 0x2000000,  // INT32 1
    userInfoNoLeaderBoard = 0x4000000,  // BOOL
};

// The kind of an account-detail update: it selects nothing in the message; the lobby module's
// result handler chooses its confirmation by it.
enum UpdateUserRequest : int32_t
{
    updateUserDateOfBirth = 1,
    updateUserEmail = 2,
    updateUserAddress = 3,
    updateUserNewPassword = 4,
    updateUserPicture = 7,
    updateUserPhones = 8,
    updateUserMobilePhone = 9,
    updateUserGender = 10,
    updateUserAddressFromLobby = 11,
    updateUserSecurityQuestions = 14,
    updateUserContactPreferences = 15,
};

// Appends one item (INT32 bit, the nested body) to an items body and counts it; the nested body is
// wiped and emptied, since it may hold a secret.
void appendUserInfoItem(CommMsgBody& items, uint32_t itemBit, CommMsgBody& item, int32_t& count);
// out := STRING user id, INT32 item count, the items' bytes as they are, INT32 W1, INT64 W2.
void composeUserInfoUpdate(CommMsgBody& out, const char* userId, int32_t itemCount, const CommMsgBody& items,
                           uint32_t w1, uint64_t w2);
// The same with the application module's user id and account flag words W1 and W2.
void composeUserInfoUpdate(CommMsgBody& out, int32_t itemCount, const CommMsgBody& items);

#endif
