#include "gui/useraccount.h"
#include "gui/wyxpoker.h"

namespace
{
constexpr int32_t logInStateLimited = 3;
constexpr uint64_t userFlagPhoneLogIn = 1ull << 30; // W2
constexpr uint32_t accountFlagPhoneLogIn = 1u << 0; // W3
} // namespace

bool AppModule::isNameAllowedInCountry(const char* name, const char* country) const
{
    return phoneCountries.isNameAllowed(name, country);
}

bool AppModule::isPhoneFeatureOn() const
{
    return authLevel > 0 && isNameAllowedInCountry(userName.c_str(), currentUserAccount.country.c_str());
}

bool AppModule::isPhoneLoginOptionOn() const
{
    if (authLevel <= 0 || authLevel == logInStateLimited)
        return false;
    const bool accountAllows =
        logInReplyFlags[1] || (userFlags & userFlagPhoneLogIn) != 0 || (accountWord3 & accountFlagPhoneLogIn) != 0;
    return accountAllows && isNameAllowedInCountry(userName.c_str(), currentUserAccount.country.c_str());
}
