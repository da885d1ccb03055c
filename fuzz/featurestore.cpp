// The published feature-visibility bodies: a rule body as the publication and "app.store" carry it,
// loaded into a user and a game set, and a feature list applied for a user country taken from the
// input; the masks' country test over the same text. A damaged body leaves both sets empty.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/appfeaturevisibility.h"
#include "gui/globalpublishercli.h"
#include "gui/useraccount.h"
#include "rovazuz2a/commmsgbody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string country(in.record());
    const std::string bytes(in.rest());
    CommMsgBody body;
    if (!bytes.empty())
        memcpy(body._append(bytes.size()), bytes.data(), bytes.size());

    TargetingRuleSet users(TargetingRuleSet::kindUser);
    TargetingRuleSet games(TargetingRuleSet::kindGame);
    const bool loaded = fuzzRun([&] { TargetingRuleSet::load(body, users, &games); });
    if (!loaded && (!users.isEmpty() || !games.isEmpty()))
        abort();

    currentUserAccount.country = country.c_str();
    GlobalPublisherData publication;
    publication.updateFeatureList(body);
    GlobalPublisherData::countryListContains(bytes.c_str(), country.c_str());
    return 0;
}
