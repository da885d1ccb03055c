// Page addresses, their standard parameters, the web-token members and the resolve links.
#include "gui/uriparserimpl.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "gui/appfeaturevisibility.h"
#include "gui/i18n/i18n_enc.h"
#include "gui/i18n/i18n_str.h"
#include "gui/i18n/ustring.h"
#include "gui/useraccount.h"
#include "gui/wyxhelper.h"
#include "gui/wyxpoker.h"
#include "plib/climsgid.h"
#include "plib/perror.h"
#include "platform/core/inputevent.h"

namespace
{
// The browser contexts whose pages are told the site, and those that always get the language.
constexpr int32_t siteModeContexts[] = {16, 17, 4101, 4102, 4106, 4112, 4118, 4120, 4122, 4123};
constexpr int32_t alwaysLocaleContexts[] = {9, 10, 11, 17, 4117};

// Platform names of the "platform" parameter, for the platform kinds 1..8.
constexpr const char* platformParamNames[] = {"Windows", "Mac", "iOS", "Android", "Web", "unknown", "unknown", "CORE"};

constexpr int32_t siteParam = 512;
constexpr uint32_t testerPrivilege = 0x80;   // the fifth account word's "admin" bit
constexpr uint32_t identityVerified = 1u << 1; // the third account word's bit

struct BrandName
{
    const char* name;
    const char* textKey;
};

// Sorted by name in byte order.
constexpr BrandName brandNames[] = {
    {"BRAND", "TXTINT_BRAND_KESTRUNE"},
    {"Brand", "TXTINT_BRAND_Kestrune"},
    {"CASINOBRAND", "TXTINT_BRAND_KESTRUNE_CASINO"},
    {"CasinoBrand", "TXTINT_BRAND_Kestrune_Casino"},
    {"POKERBRAND", "TXTINT_BRAND_KESTRUNE"},
    {"PokerBrand", "TXTINT_BRAND_Kestrune"},
    {"QUOP", "TXTINT_BRAND_QUOP"},
    {"Quop", "TXTINT_BRAND_Quop"},
    {"RALLO", "TXTINT_BRAND_RALLO"},
    {"Rallo", "TXTINT_BRAND_Rallo"},
};

bool contains(std::span<const int32_t> set, int32_t value)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

const char* platformParamName(int32_t kind)
{
    return kind >= 1 && kind <= static_cast<int32_t>(std::size(platformParamNames)) ? platformParamNames[kind - 1]
                                                                                    : "unknown";
}

bool isLoggedIn(AppModule& module)
{
    return module.getAuthLevel() > 0;
}

// Writes parameters through a composer: each only when its name is not known yet, with a
// separator before every one but the first of this run.
class ParamWriter
{
public:
    // anyWritten: parameters precede this run's, so its first one gets a separator too.
    ParamWriter(PString& out_, _ParamComposer& composer_, bool anyWritten = false)
        : out(out_), composer(composer_), separated(anyWritten)
    {
    }

    void string(const char* name, const char* value)
    {
        if (begin(name))
            composer.addString(out, name, value);
    }
    void integer(const char* name, int32_t value)
    {
        if (begin(name))
            composer.addInt(out, name, value);
    }
    bool wroteAny() const { return written; }

private:
    bool begin(const char* name)
    {
        if (composer.has(name))
            return false;
        composer.remember(name);
        if (written || separated)
            composer.separator(out);
        written = true;
        return true;
    }

    PString& out;
    _ParamComposer& composer;
    const bool separated;
    bool written = false;
};

void appendLanguage(ParamWriter& writer, uint32_t locale)
{
    PString code;
    RedirectorUrlHelper_Locale().append(code, locale);
    writer.string("language", code.c_str());
}

PString themeParam(AppModule& module)
{
    const PString name = module.getAppIniTheme(false);
    const char* at = strchr(name.c_str(), '@');
    PString theme("vizu");
    if (at && at != name.c_str())
        theme.append(PString(name.c_str(), at));
    return theme;
}

void appendBrandName(PString& out, std::string_view name, uint32_t locale)
{
    const BrandName* end = std::end(brandNames);
    const BrandName* found = std::lower_bound(std::begin(brandNames), end, name, [](const BrandName& row, std::string_view key) {
        return std::string_view(row.name) < key;
    });
    if (found == end || std::string_view(found->name) != name)
        return;
    PString text;
    i18nFormat(text, locale, CliMsgId(found->textKey));
    out.append(text);
}
}

void ResolveUrlHandler::extraParams(std::map<PString, PString>&) const {}

void ResolveUrlHandler::resolveUrl(int32_t browserContext, uint32_t locale, const char* pageId, const char* token,
                                   const char* signature)
{
    PString url;
    composeWebUrl(url, browserContext, locale, pageId, token, signature, this);
    deliverUrl(url);
}

bool isWebTestMode()
{
    AppModule& module = AppModule::instance();
    // The player-status check keeps the fifth account word (the privileges) as the account flags.
    if (!isLoggedIn(module) || (module.getAccountFlags() & testerPrivilege) == 0)
        return false;
    const std::optional<uint64_t> modifiers = platform::currentEventModifiers();
    constexpr uint64_t both = platform::modifierShift | platform::modifierControl;
    return modifiers && (*modifiers & both) == both;
}

bool composeUrlParams(PString& out, const char* token, const char* signature, uint32_t locale, bool siteMode,
                      const ResolveUrlHandler* handler, _ParamComposer& composer, bool alwaysLocale)
{
    AppModule& module = AppModule::instance();
    ParamWriter writer(out, composer);
    if (handler) {
        std::map<PString, PString> extra;
        handler->extraParams(extra);
        for (const auto& [name, value] : extra)
            writer.string(name.c_str(), value.c_str());
    }
    writer.integer("TimeZoneId", module.getTimeZoneCode());
    writer.string("brand", "Kestrune");
    writer.string("platform", platformParamName(clientPlatformKind));
    writer.string("type", clientKindName());
    writer.string("acid", module.getInstallParam().c_str());
    const char* visitId = module.analyticsVisitId();
    if (visitId && *visitId)
        writer.string("visitid", visitId);
    const char* interactionId = module.analyticsInteractionId();
    if (interactionId && *interactionId)
        writer.string("interactionid", interactionId);

    const bool noToken = !token || !*token;
    const bool localeWanted = siteMode || alwaysLocale || !noToken;
    if (siteMode) {
        writer.integer("site", siteParam);
        writer.string("s", "be");
    }
    if (localeWanted) {
        appendLanguage(writer, locale);
        const PString& ipCountry = module.getIpCountry();
        if (!ipCountry.isEmpty() && strcmp(ipCountry.c_str(), "--") != 0)
            writer.string("c", ipCountry.c_str());
    }
    if (alwaysLocale || !noToken) {
        const PString country = module.getCurrentCountry();
        if (!country.isEmpty())
            writer.string("country", country.c_str());
    }
    if (!noToken) {
        if (!isLoggedIn(module))
            throw PAssert("", "gui/UriParserImpl.cpp", __LINE__);
        writer.string("u", currentUserAccount.webId.c_str());
        if (!siteMode)
            writer.string("userId", module.getUserName().c_str());
        writer.string("token", token);
        if (signature && *signature)
            writer.string("signature", signature);
        if (!siteMode)
            writer.string("email", currentUserAccount.email.c_str());
        writer.string("theme", themeParam(module).c_str());
        if (module.getAccountWord3() & identityVerified)
            writer.string("netverify", "on");
    }
    writer.string("intid", getInstallBucket());
    return writer.wroteAny();
}

void appendWebUrlParams(PString& out, int32_t browserContext, const char* token, const char* signature,
                        uint32_t locale, const ResolveUrlHandler* handler)
{
    _UrlParamComposer composer(out.c_str());
    const bool siteMode = browserContext < 0 || contains(siteModeContexts, browserContext);
    const bool alwaysLocale = contains(alwaysLocaleContexts, browserContext);
    const bool written = composeUrlParams(out, token, signature, locale, siteMode, handler, composer, alwaysLocale);
    ParamWriter writer(out, composer, written);
    writer.string("space", " ");
    writer.string("_n", "1");
}

int32_t composeWebUrl(PString& out, int32_t browserContext, uint32_t locale, const char* pageId, const char* token,
                      const char* signature, const ResolveUrlHandler* handler)
{
    if (!pageId || !*pageId)
        return 0;
    AppModule& module = AppModule::instance();
    for (const auto& item : module.getRedirectorPrefix().items)
        item->append(out, locale);
    if (isWebTestMode())
        out.append("%TEST%");
    const char* query = strchr(pageId, '?');
    const char* fragment = strchr(pageId, '#');
    if (query) {
        out.append(PString(pageId, query + 1));
        appendWebUrlParams(out, browserContext, token, signature, locale, handler);
        if (query[1])
            out.appendChar('&').append(query + 1);
    } else if (fragment) {
        out.append(PString(pageId, fragment)).appendChar('?');
        appendWebUrlParams(out, browserContext, token, signature, locale, handler);
        out.append(fragment);
    } else {
        out.append(pageId).appendChar('?');
        appendWebUrlParams(out, browserContext, token, signature, locale, handler);
    }
    return 0;
}

void composeWebTokenJson(PString& out, const char* webToken, const char* signature, uint32_t locale)
{
    if (!webToken || !*webToken)
        throw PAssert("webToken", "gui/UriParserImpl.cpp", __LINE__);
    _JsonParamComposer composer;
    composeUrlParams(out, webToken, signature, locale, true, nullptr, composer, false);
    AppModule& module = AppModule::instance();
    const struct
    {
        const char* name;
        uint32_t value;
    } targets[] = {
        {"migrationTarget", module.getPendingMigrationTarget()},
        {"createAccountTarget", module.getPendingCreateAccountTarget()},
    };
    for (const auto& target : targets) {
        if (target.value == 0)
            continue;
        PString number;
        number.appendUint(target.value);
        out.appendChar(',');
        composer.addString(out, target.name, number.c_str());
    }
}

void appendResolveLinkText(PString& out, const char* pageId, uint32_t locale)
{
    if (!pageId || !*pageId)
        return;
    if (*pageId != '?') {
        out.append("kestrunebe").append("://resolve/").appendUint(locale).appendChar('/').append(pageId);
        return;
    }
    const char* name = pageId + 1;
    const char* colon = strchr(name, ':');
    if (!colon) {
        appendBrandName(out, name, locale);
        return;
    }
    const PString section(name, colon);
    const PString value = AppModule::instance().getAppIniString(section.c_str(), colon + 1, "");
    out.append(value);
}

void appendResolveLink(ustring& out, const char* pageId, uint32_t locale)
{
    PString text;
    appendResolveLinkText(text, pageId, locale);
    out.appendDecoded(text.c_str(), i18nClientEncoding);
}
