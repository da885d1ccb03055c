#ifndef gui_globalpublishercli_h_included
#define gui_globalpublishercli_h_included

#include <cstdint>
#include <vector>

#include "plib/commsrvtime.h"
#include "plib/pstring.h"
#include "rovazuz2a/commclisubscr.h"

class CommMsgBody;

// The client's copy of the servers' global publication ("GlobalPublisherData"): build and protocol
// version, server time, the server instances, the data-mining numbers, the named settings of the
// fair-play monitor, the feature-visibility rules and the feature list. Owned by the lobby module,
// which subscribes it. Main thread only.
class GlobalPublisherData : public CommClientSubscriber
{
public:
    // The client's protocol version: a server whose version is byte-wise greater is incompatible.
    static constexpr const char* clientProtocolVersion = "1.76";
    // The edition's identity as the feature list names it.
    static constexpr uint32_t editionBrandId = 1;
    static constexpr uint32_t editionSiteId = 0x200;
    static constexpr uint32_t clientPlatform = 2;
    static constexpr uint32_t clientType = 2;
    static constexpr uint32_t clientDevice = 1;
    static constexpr int serverInstanceCount = 19;

    struct ServerInstance
    {
        PString address;
        PString instance;
    };
    struct NamedSetting
    {
        PString name;
        PString value;
    };

    void leafUpdated(const Path& leaf, const CommMsgBody& body) override;
    void nodeChanged(const Path& node) override;
    void synchronized() override;
    void desynchronized() override;
    bool closed(uint16_t errCode, const char* errMsg) override;

    // Applies a feature-list body: the masks of this edition's site entry, then the country
    // exceptions of the user's country; tells the observers.
    void updateFeatureList(const CommMsgBody& body);
    // Applies the current feature-list leaf again (after the user's country changed).
    void refreshFeatureList();

    // True when the comma-separated list holds the country (ASCII case ignored, same length only).
    static bool countryListContains(const char* list, const char* country);

    const CommSrvTime& getServerTime() const { return serverTime; }
    uint32_t getEncodedTime() const { return encodedTime; }
    const PString& getBuild() const { return build; }
    const PString& getVersion() const { return version; }
    const ServerInstance& getServerInstance(int index) const { return serverInstances[index]; }
    uint32_t getDataMiningHigh() const { return dataMiningHigh; }
    uint32_t getDataMiningLow() const { return dataMiningLow; }
    const std::vector<NamedSetting>& getNamedSettings() const { return namedSettings; }
    bool isSynchronized() const { return synchronizedFlag; }
    bool wasEverSynchronized() const { return everSynchronized; }

private:
    const CommMsgBody& leaf(int first, int second) const;
    void readVersion();
    void readServerTime();
    void readDataMining();
    void refreshServerInstances();
    void readNamedSettings();
    // Leaf [5, 0] to the site rules, leaf [5, 1] to the stored rules.
    void loadRules(int second);
    // Shows the connectivity message of a close with code 12.
    void showConnectionFailure();

    CommSrvTime serverTime;
    uint32_t encodedTime = 0;
    PString build;
    PString version;
    ServerInstance serverInstances[serverInstanceCount];
    uint32_t dataMiningHigh = 0;
    uint32_t dataMiningLow = 0;
    std::vector<NamedSetting> namedSettings;
    bool synchronizedFlag = false;
    bool everSynchronized = false;
};

// The client's copy of the minimum-version publication ("MinClientVersionPublisher"): the entry of
// this client's platform and site leads to the older-version notice when the client is older.
class GlobalPublisherMinVersion : public CommClientSubscriber
{
public:
    static constexpr uint32_t clientPlatform = 2;
    static constexpr uint32_t siteId = 512;

    void leafUpdated(const Path& leaf, const CommMsgBody& body) override;
    void synchronized() override;

private:
    static void checkVersions(const CommMsgBody& body);
};

#endif
