#include "product_page.h"

#include "plugin_constants.h"
#include "qvsdk/utils/strings.h"

std::string ProductPageLink()
{
    return qvsdk::string_format("https://%s/pelorin/?v=%d.%d.%d.%d", QV_MAKER_WEB_ADDRESS, QV_PLUGIN_VERSION_MAJOR,
                                QV_PLUGIN_VERSION_MINOR, QV_PLUGIN_VERSION_THIRD, QV_PLUGIN_VERSION_BUILD);
}

std::string ProductPageNotOpened(const std::string& link)
{
    return "The product page could not be opened. Its address is:\n\n" + link;
}
