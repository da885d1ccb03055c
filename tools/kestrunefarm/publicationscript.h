#ifndef tools_kestrunefarm_publicationscript_h_included
#define tools_kestrunefarm_publicationscript_h_included

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

class CommMsgBody;

// What the farm publishes, from its settings file: section [globalpublisher] for the global
// publication and the minimum client version ("build", "version", "datamining", "server.<i>" as
// "<address>,<instance>", "setting.<name>", the feature masks "sitemask", "platformmask",
// "typemask", "devicemask" and the country exception "exception.country", "exception.on",
// "exception.off" as "<word>,<word>", "minversion"); sections [globalpublisher.siterules] and
// [globalpublisher.rules] hold the two rule bodies as "<list name>=<rule text>" in order; section
// [systemhealth] the notice of the "restart" channel ("notice" and "text"; without "notice" the
// channel is not published). Defaults give every leaf, version "1.76", rules of both classes.
struct PublicationScript
{
    static constexpr int serverInstanceCount = 19;
    using Rules = std::vector<std::pair<std::string, std::string>>;

    // PError when the file can't be read or a number does not parse; an empty path gives the
    // defaults.
    static PublicationScript load(const char* path);

    std::string sourceFile; // read again by the publishing objects while they run (empty: never)
    std::string build = "kestrunefarm";
    std::string version = "1.76";
    uint32_t dataMining = 0x00050007;
    std::pair<std::string, std::string> servers[serverInstanceCount];
    std::vector<std::pair<std::string, std::string>> settings{{"monitor", "on"}};
    Rules siteRules{{"cashier-page", "class: 'user'; country: 'be'"}, {"site-poker", "class: 'poker'"}};
    Rules rules{{"--table-theme-dark", "class: 'user'; platform: 'mac'"},
                {"--table-theme-dark", "class: 'poker'; real-money; stakes: 2-400"},
                {"Pupil", "class: 'user'; flag: 'banned'"}};
    uint64_t siteMask[2] = {0x1, 0};
    uint64_t platformMask[2] = {0x3, 0};
    uint64_t typeMask[2] = {0x7, 0};
    uint64_t deviceMask[2] = {0xF, 0x1};
    std::string exceptionCountry = "be,nl";
    uint64_t exceptionOn[2] = {0x100, 0};
    uint64_t exceptionOff[2] = {0x1, 0};
    uint32_t minClientVersion = 0;
    bool noticePublished = false;
    uint32_t noticeValue = 0;
    std::string noticeText;

    // The leaf bodies.
    void composeVersion(CommMsgBody& body) const;
    static void composeServerTime(time_t now, CommMsgBody& body);
    void composeDataMining(CommMsgBody& body) const;
    void composeServer(int index, CommMsgBody& body) const;
    void composeSettings(CommMsgBody& body) const;
    static void composeRules(const Rules& list, CommMsgBody& body);
    void composeFeatureList(CommMsgBody& body) const;
    void composeMinVersions(CommMsgBody& body) const;
    void composeNotice(CommMsgBody& body) const;
};

#endif
