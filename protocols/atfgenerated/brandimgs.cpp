#include "protocols/atfgenerated/brandimgs.h"

#include "casino/atf/atfrecordwalkers.h"

template struct Atf::Record<AvatarImage>;
template struct Atf::Record<BrandImage>;
template struct Atf::Record<BrandImages>;
