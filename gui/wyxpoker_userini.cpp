#include "gui/wyxpoker.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/lobbymodule.h"
#include "gui/logmailsettings.h"
#include "gui/msgbox.h"
#include "casino/atf/i18npstring.h"
#include "gui/userinicodec.h"
#include "plib/pinitext.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"
#include "rovazuz2a/commsslchksum.h"

namespace
{
const char* const sourceName = "gui/WyxPoker.cpp";
const mode_t privateFile = 0600;

// The buttons of the outside-change prompt: 1 saves.
const MsgBoxOpt userIniChangedButtons[] = {{1, "TXTCLI_Save_Settings"}, {2, "TXTCLI_Keep_External_Changes"}, {-1, {}}};

const char* findValue(const EncIniFile::Section* section, const char* key)
{
    if (!section || !key)
        return nullptr;
    for (const PNameValue& item : section->items)
        if (PIniText::sameNameAscii(item.name.c_str(), key))
            return item.value.c_str();
    return nullptr;
}

const char* findValue(const _PIniSections& ini, const char* section, const char* key)
{
    return findValue(ini.getSection(section), key);
}
}

EncIniFile::Section* AppModule::findUserIniSection(const char* section)
{
    return userIni.getSection(section);
}

EncIniFile::Section* AppModule::getUserIniSection(const char* section, bool create)
{
    EncIniFile::Section* found = userIni.getSection(section);
    return found || !create ? found : userIni.getOrCreateSection(section);
}

PString AppModule::getUserIniString(const char* section, const char* key, const char* def)
{
    const char* value = findValue(userIni, section, key);
    return PString(value ? value : (def ? def : ""));
}

int32_t AppModule::getUserIniInt(const char* section, const char* key, int32_t def)
{
    return static_cast<int32_t>(getUserIniInt64(section, key, def));
}

int64_t AppModule::getUserIniInt64(const char* section, const char* key, int64_t def)
{
    int64_t value = def;
    userIniNumber(findValue(userIni, section, key), value);
    return value;
}

int32_t AppModule::getVizuOptionInt(const char* key, int32_t def)
{
    int64_t value = def;
    userIniNumber(findValue(userIni, "Options", key), value);
    userIniNumber(findValue(userIni, "VizuOption", key), value);
    return static_cast<int32_t>(value);
}

PString AppModule::getVizuOptionString(const char* key, const char* def)
{
    const char* value = findValue(userIni, "VizuOption", key);
    if (!value)
        value = findValue(userIni, "Options", key);
    return PString(value ? value : (def ? def : ""));
}

bool AppModule::hasVizuOption(const char* key)
{
    return findValue(userIni, "Options", key) || findValue(userIni, "VizuOption", key);
}

bool AppModule::userProfileBlock(const char* section, const char* key, PBlock& out)
{
    const char* value = findValue(userIni, section, key);
    return value && *value && userIniDecodeBlock(value, out);
}

bool AppModule::readUserProfileBlock(const char* section, const char* key, CommMsgBody& body)
{
    PBlock block;
    if (!userProfileBlock(section, key, block) || block.size() == 0)
        return false;
    memcpy(body._append(block.size()), block.ptr(), block.size());
    return true;
}

bool AppModule::userProfileValue(const char* section, const char* key, I18nPString& list)
{
    try {
        CommMsgBody body;
        if (!readUserProfileBlock(section, key, body))
            return false;
        CommMsgParser parser(body);
        list.parse(parser);
        return true;
    } catch (PError& err) {
        PLog("catch '%s' in userProfileValue( '%s', '%s' )", err.message(), section ? section : "", key ? key : "");
        return false;
    }
}

PString AppModule::getAppIniString(const char* section, const char* key, const char* def)
{
    const char* value = findValue(appIni, section, key);
    return PString(value ? value : (def ? def : ""));
}

int32_t AppModule::getAppIniInt(const char* section, const char* key, int32_t def)
{
    int64_t value = def;
    userIniNumber(findValue(appIni, section, key), value);
    return static_cast<int32_t>(value);
}

PString AppModule::getAppDomain()
{
    if (!appDomainRead) {
        appDomain = getAppIniString("App", "Domain", "");
        appDomainRead = true;
    }
    return appDomain;
}

int32_t AppModule::getDontShowDialog(const char* name, int32_t def)
{
    return getUserIniInt("DontShowDialog", name, def);
}

void AppModule::setUserIniString(const char* section, const char* key, const char* value)
{
    if (!key) {
        userIni.eraseSection(section);
        updateUserProfile();
        return;
    }
    if (value) {
        EncIniFile::Section* target = getUserIniSection(section, true);
        if (!target)
            throw PAssert("", sourceName, 14493);
        bool replaced = false;
        for (PNameValue& item : target->items) {
            if (PIniText::sameNameAscii(item.name.c_str(), key)) {
                item.value.assign(value);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            target->items.emplace_back(key, value);
    } else {
        for (EncIniFile::Section& s : userIni.sections) {
            if (!PIniText::sameNameAscii(s.name.c_str(), section))
                continue;
            std::erase_if(s.items, [key](const PNameValue& item) { return PIniText::sameNameAscii(item.name.c_str(), key); });
        }
    }
    updateUserProfile();
}

int32_t AppModule::setUserIniInt(const char* section, const char* key, int32_t value)
{
    const int32_t previous = getUserIniInt(section, key, 0);
    if (value != 0 && value == previous)
        return previous;
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    setUserIniString(section, key, text);
    return previous;
}

void AppModule::setVizuOptionInt(const char* key, int32_t value)
{
    setUserIniInt("VizuOption", key, value);
}

void AppModule::setVizuOptionString(const char* key, const char* value)
{
    setUserIniString("VizuOption", key, value);
}

void AppModule::setDontShowDialog(const char* name, int32_t value)
{
    setUserIniInt("DontShowDialog", name, value);
}

void AppModule::clearDontShowDialog(const char* name)
{
    if (name)
        setUserIniString("DontShowDialog", name, nullptr);
    else
        setUserIniString("DontShowDialog", nullptr, nullptr);
}

void AppModule::writeUserProfileBlock(const char* section, const char* key, const void* data, size_t length)
{
    try {
        if (length == 0) {
            setUserIniString(section, key, nullptr);
            return;
        }
        PString value;
        userIniEncodeBlock(value, static_cast<const uint8_t*>(data), length);
        setUserIniString(section, key, value.c_str());
    } catch (PError& err) {
        PLog("catch '%s' in writeUserProfileBlock( '%s', '%s' )", err.message(), section ? section : "",
             key ? key : "");
    }
}

void AppModule::writeUserProfileBlockFromBody(const char* section, const char* key, const CommMsgBody& body)
{
    writeUserProfileBlock(section, key, body._readPtr(), body._size());
}

PString AppModule::userIniText() const
{
    PString text;
    for (const EncIniFile::Section& section : userIni.sections) {
        text.append("[").append(section.name).append("]\n");
        for (const PNameValue& item : section.items)
            text.append(item.name).append("=").append(item.value).append("\n");
    }
    return text;
}

PBlock AppModule::userIniDigest() const
{
    PBlock digest;
    FILE* f = fopen(userIniPath.c_str(), "rb");
    if (!f)
        return digest;
    CommSSLChksumMD5 md5;
    uint8_t piece[1024];
    for (size_t n; (n = fread(piece, 1, sizeof piece, f)) > 0;)
        md5.addData(piece, n);
    fclose(f);
    md5.chksum(digest);
    return digest;
}

void AppModule::writeUserIni()
{
    const PString text = userIniText();
    PIniText::writeFile(userIniPath.c_str(), userIniPath.c_str(), text.c_str(), text.length());
    // The file holds the encoded password: private to the user whatever mode an older copy had.
    chmod(userIniPath.c_str(), privateFile);
    userIniMd5 = userIniDigest();
}

void AppModule::updateUserProfile()
{
    try {
        const char* store = findValue(featureIni, "User", "StoreUserIni");
        int64_t storeValue = 0;
        if (userIniNumber(store, storeValue) && (storeValue & 1) == 0)
            return;
        const int32_t readOnly = getVizuOptionInt("ReadOnly", 0);
        if (readOnly == 1)
            return;
        if (userIniMd5.size() != 0) {
            const PBlock current = userIniDigest();
            const bool changed =
                current.size() != userIniMd5.size() || memcmp(current.ptr(), userIniMd5.ptr(), current.size()) != 0;
            if (changed) {
                if (readOnly == -1 || findDialogById(userIniChangedDialogId))
                    return;
                if (!lobbyModule)
                    throw PAssert("", sourceName, 14699);
                std::unique_ptr<Dialog> box(new MsgBox(&lobbyModule->getSignal(),
                                                       "TXTCLI_The_user_settings_file_has_bee_ELL",
                                                       "TXTCLI_User_Settings_File_Changed", userIniChangedButtons,
                                                       msgBoxIconWarning, userIniChangedDialogId, 1));
                if (openDialog(box.get(), DialogParentReference(), 1, 0, nullptr, 1,
                               HtmlDialogCreateParam::defaultPlacement))
                    box.release();
                return;
            }
        }
        writeUserIni();
    } catch (PError& err) {
        PLog("catch '%s' in updateUserProfile", err.message());
    } catch (...) {
        PLog("catch ... in updateUserProfile");
    }
}

void AppModule::onUserIniChangedAnswer(int32_t answer)
{
    if (answer == 1) {
        try {
            writeUserIni();
        } catch (PError& err) {
            PLog("catch '%s' in updateUserProfile", err.message());
        }
        return;
    }
    EncIniFile::Section* section = getUserIniSection("VizuOption", true);
    for (PNameValue& item : section->items) {
        if (PIniText::sameNameAscii(item.name.c_str(), "ReadOnly")) {
            item.value.assign("1");
            return;
        }
    }
    section->items.emplace_back("ReadOnly", "1");
}

bool AppModule::readUserIni()
{
    userIniExisted = access(userIniPath.c_str(), F_OK) == 0;
    userIni.sections.clear();
    userIniMd5 = PBlock();
    if (!userIniExisted)
        return false;
    try {
        userIni.load(userIniPath.c_str());
        userIniMd5 = userIniDigest();
        return false;
    } catch (PError& err) {
        // A file that does not open counts as missing; a damaged one is salvaged.
        if (access(userIniPath.c_str(), R_OK) != 0) {
            userIni.sections.clear();
            return false;
        }
        PLog("user.ini corruption: %s", err.message());
        userIni.sections.clear();
    }
    return salvageUserIni();
}

bool AppModule::salvageUserIni()
{
    try {
        FILE* f = fopen(userIniPath.c_str(), "r");
        if (!f)
            throw PSystemError("Unable to open user.ini", errno);
        PString text;
        char piece[1024];
        for (size_t n; (n = fread(piece, 1, sizeof piece, f)) > 0;)
            text.append(PString(piece, piece + n));
        fclose(f);
        userIniSalvage(text.c_str(), text.length(), userIni);

        PString backup(userIniPath);
        backup.append(".bak");
        remove(backup.c_str());
        if (rename(userIniPath.c_str(), backup.c_str()) != 0)
            throw PSystemError("Unable to keep the damaged user.ini", errno);
        chmod(backup.c_str(), privateFile);
        updateUserProfile();
    } catch (PError& err) {
        PLog("catch '%s' while trying to recover user.ini", err.message());
    }
    return true;
}

bool AppModule::isPackageInstalledOrSelected(const char* name)
{
    return findValue(userIni, "packages", "package") && [&] {
        for (const PNameValue& item : userIni.getSection("packages")->items)
            if (PIniText::sameNameAscii(item.name.c_str(), "package") && strcmp(item.value.c_str(), name) == 0)
                return true;
        return false;
    }();
}

void AppModule::migrateUpdateOptions()
{
    if (userIni.getSection("packages") || !userIni.getSection("update"))
        return;
    userIni.getOrCreateSection("packages");
    const std::string mailDomainSuffix = std::string("@") + LogMailSettings::mailDomain();
    std::vector<std::string> names;
    for (const PNameValue& item : userIni.getSection("update")->items) {
        if (!PIniText::sameNameAscii(item.name.c_str(), "option"))
            continue;
        std::string name(item.value.c_str());
        if (name.ends_with(mailDomainSuffix))
            name.resize(name.size() - mailDomainSuffix.size());
        names.push_back(name);
    }
    for (const std::string& name : names)
        if (!isPackageInstalledOrSelected(name.c_str()))
            userIni.getSection("packages")->items.emplace_back("package", name.c_str());
    updateUserProfile();
}
