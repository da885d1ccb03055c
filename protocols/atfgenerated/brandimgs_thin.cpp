#include "protocols/atfgenerated/brandimgs_thin.h"

#include "protocols/thinatfwalkers.h"

template struct Atf::ThinStruct<BrandImgsThin::AvatarImage, Atf::NestedBody>;
template struct Atf::ThinStruct<BrandImgsThin::BrandImage, Atf::NestedBody>;
template struct Atf::ThinStruct<BrandImgsThin::BrandImages, Atf::NestedBody>;
