#include <algorithm>

#include "gui/useraccount.h"
#include "gui/wyxpoker.h"

bool AppModule::passesCountryRule(const char* country, const std::vector<PString>& sortedCountries, bool deny)
{
    if (!*country || sortedCountries.empty())
        return true;
    const auto found = std::lower_bound(sortedCountries.begin(), sortedCountries.end(), country,
                                        [](const PString& entry, const char* c) {
                                            return PString::compareIgnoreCase(entry.c_str(), c) < 0;
                                        });
    if (found == sortedCountries.end())
        return deny;
    const bool equal = PString::compareIgnoreCase(found->c_str(), country) == 0;
    return equal != deny;
}

bool AppModule::isCountryAllowed(const std::vector<PString>& sortedCountries, bool deny)
{
    return passesCountryRule(currentUserAccount.country.c_str(), sortedCountries, deny);
}
