// Addresses and links from outside: percent-coded text through uriUnescape, the client schemes
// through AppModule::stripInternalScheme, redirector templates from the lobby's server
// information through RedirectorUrlHelper::setTemplate, the query names of an address through
// _UrlParamComposer, and whole links through AppModule::resolveLink (no lobby).
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzinput.h"
#include "gui/i18n/uriescape.h"
#include "gui/uriparserimpl.h"
#include "gui/wyxpoker.h"
#include "platform/core/urlopener.h"

namespace
{
AppModule& module()
{
    static AppModule* instance = [] {
        // Links to web pages start a program that does nothing.
        platform::UrlOpener::instance().setProgram("true");
        return new AppModule;
    }();
    return *instance;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    module();
    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const std::string text(in.rest());
    // Without a lobby module the links that need it assert there, by design.
    const char* ownFile = mode % 5 == 4 ? "WyxPoker.cpp" : nullptr;
    fuzzRun([&] {
        switch (mode % 5) {
        case 0: {
            PString out;
            uriUnescape(out, text.c_str(), text.c_str() + (mode >> 3) % (text.size() + 1));
            uriUnescape(out, text.c_str());
            break;
        }
        case 1: {
            const char* rest = AppModule::stripInternalScheme(text.c_str(), mode >> 5);
            if (rest && (rest < text.c_str() || rest >= text.c_str() + text.size()))
                abort();
            break;
        }
        case 2: {
            RedirectorUrlHelper::ItemList items;
            RedirectorUrlHelper::setTemplate(items, text.c_str(), (mode >> 3) & 1);
            PString out;
            for (const auto& item : items)
                item->append(out, mode >> 4);
            break;
        }
        case 3: {
            _UrlParamComposer composer(text.c_str());
            PString out;
            composer.addString(out, text.c_str(), text.c_str());
            break;
        }
        default:
            module().resolveLink(text.c_str(), DialogParentReference());
            platform::UrlOpener::instance().waitAll();
            break;
        }
    }, ownFile);
    return 0;
}
