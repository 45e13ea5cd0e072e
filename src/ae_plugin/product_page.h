#pragma once

#include <string>

// The maker's web address as the user reads it, without scheme.
#define QV_MAKER_WEB_ADDRESS "www.quorvel.com"
// The maker's notice line of the About box.
#define QV_MAKER_NOTICE "\xC2\xA9 Quorvel Ltd."

// The product page, which the About box and the Effect Controls banner open:
// the maker's web address with the path "/pelorin/" and the version and build
// as the query value "v" (1.0.0.63).
std::string ProductPageLink();

// What the user is told when the system opened no page for the link: the
// address, to be opened another way.
std::string ProductPageNotOpened(const std::string& link);
