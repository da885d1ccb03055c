#ifndef protocols_atfgenerated_brandimgs_h_included
#define protocols_atfgenerated_brandimgs_h_included

#include <cstdint>

#include "casino/atf/atfrecord.h"
#include "casino/atf/latfvector.h"
#include "protocols/atfgenerated/brandimageslist.h"

// A player's pictures in the full pattern (lobby service, mini-games, published table and tournament
// data). An image id is a gallery picture number, 0 for none.

// One picture for one game type: 0 ordinary tables, 1 the power-card game.
struct AvatarImage : Atf::Record<AvatarImage>
{
    int16_t avatarGameType = 0;
    uint32_t imageId = 0;

    static constexpr auto atfFields()
    {
        using M = AvatarImage;
        return std::tuple{Atf::field("avatarGameType", &M::avatarGameType).max(1), Atf::field("imageId", &M::imageId)};
    }
};

// The picture a player chose for one brand, and that brand's avatars; a record may end after imageId.
struct BrandImage : Atf::Record<BrandImage>
{
    uint32_t brand = 0;
    uint32_t imageId = 0;
    Atf::LAtfVector<AvatarImage, 4> avatars;

    static constexpr auto atfFields()
    {
        using M = BrandImage;
        return std::tuple{Atf::field("brand", &M::brand), Atf::field("imageId", &M::imageId),
                          Atf::field("avatars", &M::avatars).endMark()};
    }
};

struct BrandImages : Atf::Record<BrandImages>, BrandImagesListOps<BrandImages>
{
    Atf::LAtfVector<BrandImage, 4> images;

    static constexpr auto atfFields()
    {
        using M = BrandImages;
        return std::tuple{Atf::field("images", &M::images)};
    }
};

extern template struct Atf::Record<AvatarImage>;
extern template struct Atf::Record<BrandImage>;
extern template struct Atf::Record<BrandImages>;

#endif
