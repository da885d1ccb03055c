#ifndef protocols_atfgenerated_brandimgs_thin_h_included
#define protocols_atfgenerated_brandimgs_thin_h_included

#include <cstdint>
#include <vector>

#include "protocols/atfgenerated/brandimageslist.h"
#include "protocols/thinatfuserdefstructs.h"

// A player's pictures in the thin pattern (the table protocol and the hand replay). An image id is
// a gallery picture number, 0 for none.
namespace BrandImgsThin
{
// One picture for one game type: 0 ordinary tables, 1 the power-card game.
struct AvatarImage : Atf::ThinStruct<AvatarImage, Atf::NestedBody>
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
struct BrandImage : Atf::ThinStruct<BrandImage, Atf::NestedBody>
{
    uint32_t brand = 0;
    uint32_t imageId = 0;
    std::vector<AvatarImage> avatars;

    static constexpr auto atfFields()
    {
        using M = BrandImage;
        return std::tuple{Atf::field("brand", &M::brand), Atf::field("imageId", &M::imageId),
                          Atf::field("avatars", &M::avatars).endMark()};
    }
};

struct BrandImages : Atf::ThinStruct<BrandImages, Atf::NestedBody>, BrandImagesListOps<BrandImages>
{
    std::vector<BrandImage> images;

    static constexpr auto atfFields()
    {
        using M = BrandImages;
        return std::tuple{Atf::field("images", &M::images)};
    }
};
}

extern template struct Atf::ThinStruct<BrandImgsThin::AvatarImage, Atf::NestedBody>;
extern template struct Atf::ThinStruct<BrandImgsThin::BrandImage, Atf::NestedBody>;
extern template struct Atf::ThinStruct<BrandImgsThin::BrandImages, Atf::NestedBody>;

#endif
