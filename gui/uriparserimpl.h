#ifndef gui_uriparserimpl_h_included
#define gui_uriparserimpl_h_included

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "plib/pstring.h"

class ustring;

// The redirector's address pattern: a list of items, each appending its piece for a locale.
class RedirectorUrlHelper
{
public:
    class Item
    {
    public:
        virtual ~Item() = default;
        virtual void append(PString& out, uint32_t locale) const = 0;
    };
    using ItemList = std::vector<std::unique_ptr<Item>>;

    // Empties the list, then for a non-empty text builds it: kind 0 from a host name, kind 1 from
    // a template with "@locale@" and "@country@" markers (letter case ignored; any other "@" is
    // literal text). Any other kind leaves the list empty.
    static void setTemplate(ItemList& items, const char* text, int32_t kind);
};

// The application module's prefix list.
struct RedirectorPrefix
{
    RedirectorUrlHelper::ItemList items;
};

class RedirectorUrlHelper_String : public RedirectorUrlHelper::Item
{
public:
    explicit RedirectorUrlHelper_String(PString text_) : text(std::move(text_)) {}
    void append(PString& out, uint32_t locale) const override;
    const PString& getText() const { return text; }

private:
    PString text;
};

class RedirectorUrlHelper_Char : public RedirectorUrlHelper::Item
{
public:
    explicit RedirectorUrlHelper_Char(char c_) : c(c_) {}
    void append(PString& out, uint32_t locale) const override;
    char getChar() const { return c; }

private:
    char c;
};

// The language code of the locale.
class RedirectorUrlHelper_Locale : public RedirectorUrlHelper::Item
{
public:
    void append(PString& out, uint32_t locale) const override;
};

// The user's country code; "_" while it is unknown.
class RedirectorUrlHelper_Country : public RedirectorUrlHelper::Item
{
public:
    void append(PString& out, uint32_t locale) const override;
};

// The caller's side of a page address: extra parameters, and where the composed address goes.
class ResolveUrlHandler
{
public:
    virtual ~ResolveUrlHandler() = default;
    // Name/value pairs written before the standard parameters (none by default).
    virtual void extraParams(std::map<PString, PString>& params) const;
    // Composes the page address (composeWebUrl) and hands it to deliverUrl.
    virtual void resolveUrl(int32_t browserContext, uint32_t locale, const char* pageId, const char* token,
                            const char* signature);
    virtual void deliverUrl(const PString& url) = 0;
};

// Writes parameters in one form; the names written (or already present) are kept so that none is
// written twice.
class _ParamComposer
{
public:
    virtual ~_ParamComposer() = default;
    virtual void addString(PString& out, const char* name, const char* value) = 0;
    virtual void addInt(PString& out, const char* name, int32_t value) = 0;
    virtual void separator(PString& out) = 0;

    bool has(const char* name) const { return names.count(PString(name)) != 0; }
    void remember(const char* name) { names.insert(PString(name)); }

private:
    std::set<PString> names;
};

// name=value pairs separated by "&"; knows the names of the query already in the address.
class _UrlParamComposer : public _ParamComposer
{
public:
    explicit _UrlParamComposer(const char* urlSoFar);
    void addString(PString& out, const char* name, const char* value) override;
    void addInt(PString& out, const char* name, int32_t value) override;
    void separator(PString& out) override;
};

// JSON members separated by ","; an empty name or string value is a PAssert.
class _JsonParamComposer : public _ParamComposer
{
public:
    void addString(PString& out, const char* name, const char* value) override;
    void addInt(PString& out, const char* name, int32_t value) override;
    void separator(PString& out) override;
};

// The resolve link of a page: "kestrunebe://resolve/<locale>/<page>", or for "?name" the brand
// name of the table localised, or for "?section:key" the application ini's value.
void appendResolveLink(ustring& out, const char* pageId, uint32_t locale);
void appendResolveLinkText(PString& out, const char* pageId, uint32_t locale);

// The full page address: the redirector prefix, the test marker, the page and its parameters.
// Always 0.
int32_t composeWebUrl(PString& out, int32_t browserContext, uint32_t locale, const char* pageId, const char* token,
                      const char* signature, const ResolveUrlHandler* handler);
// The standard parameters for the address composed so far in out, then "space" and "_n".
void appendWebUrlParams(PString& out, int32_t browserContext, const char* token, const char* signature,
                        uint32_t locale, const ResolveUrlHandler* handler);
// The standard parameters through the composer; whether any was written.
bool composeUrlParams(PString& out, const char* token, const char* signature, uint32_t locale, bool siteMode,
                      const ResolveUrlHandler* handler, _ParamComposer& composer, bool alwaysLocale);
// The standard parameters of a web-token request as JSON members (the caller writes the braces).
void composeWebTokenJson(PString& out, const char* webToken, const char* signature, uint32_t locale);
// A logged-in tester holding Shift and Control in the current input event.
bool isWebTestMode();

#endif
