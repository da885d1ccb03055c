#ifndef protocols_atfgenerated_brandimageslist_h_included
#define protocols_atfgenerated_brandimageslist_h_included

#include <algorithm>
#include <cstdint>

#include "rovazuz2a/commmsgbody.h"

// The operations on a player's list of brand pictures, shared by both variants of the brand image
// structures. List has a vector images of BrandImage records {brand, imageId, avatars}; an avatar
// is {avatarGameType, imageId}.
template <class List>
class BrandImagesListOps
{
public:
    // The brand the client's own pictures belong to, and the brand whose image id composeFiltered keeps.
    static constexpr uint32_t ownBrand = 1;
    static constexpr uint32_t keptImageBrand = 64;

    size_t size() const { return self().images.size(); }

    // The first record of the brand gets the image; without one, {brand, imageId, no avatars} is appended.
    void setBrandImage(uint32_t brand, uint32_t imageId)
    {
        if (auto* record = find(brand))
            record->imageId = imageId;
        else
            self().images.push_back(newRecord(brand, imageId));
    }

    // The avatar joins the first record of the brand; without one, {brand, 0, that avatar} is appended.
    void addAvatarImage(uint32_t brand, int16_t gameType, uint32_t imageId)
    {
        auto* record = find(brand);
        if (!record)
        {
            self().images.push_back(newRecord(brand, 0));
            record = &self().images.back();
        }
        record->avatars.emplace_back();
        record->avatars.back().avatarGameType = gameType;
        record->avatars.back().imageId = imageId;
    }

    // keepAll: the list itself, or {ownBrand, imageId} when the list is empty and imageId is not 0.
    // Otherwise only the kept brand's image id and every avatar go out, in a list rebuilt from them.
    void composeFiltered(bool keepAll, uint32_t imageId, CommMsgBody& body) const
    {
        const List& list = self();
        if (keepAll ? !(list.images.empty() && imageId != 0) : list.images.empty())
        {
            list.composeMsg(body);
            return;
        }
        List filtered;
        if (keepAll)
            filtered.setBrandImage(ownBrand, imageId);
        else
        {
            if (const auto* kept = find(keptImageBrand))
                filtered.setBrandImage(keptImageBrand, kept->imageId);
            for (const auto& record : list.images)
                for (const auto& avatar : record.avatars)
                    filtered.addAvatarImage(record.brand, avatar.avatarGameType, avatar.imageId);
        }
        filtered.composeMsg(body);
    }

    void swap(List& other) noexcept { self().images.swap(other.images); }

private:
    List& self() { return static_cast<List&>(*this); }
    const List& self() const { return static_cast<const List&>(*this); }

    template <class Self>
    static auto* findIn(Self& list, uint32_t brand)
    {
        const auto it = std::find_if(list.images.begin(), list.images.end(),
                                     [brand](const auto& record) { return record.brand == brand; });
        return it == list.images.end() ? nullptr : &*it;
    }
    auto* find(uint32_t brand) { return findIn(self(), brand); }
    const auto* find(uint32_t brand) const { return findIn(self(), brand); }

    static auto newRecord(uint32_t brand, uint32_t imageId)
    {
        typename decltype(List::images)::value_type record;
        record.brand = brand;
        record.imageId = imageId;
        return record;
    }
};

#endif
