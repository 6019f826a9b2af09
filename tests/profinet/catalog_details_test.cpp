// The version and date a description's file name carries, as the catalog's details show them.
#include <gtest/gtest.h>

#include "profinet/catalog_details.h"

TEST(CatalogDetails, VersionAndDateFromTheFileName) {
    struct Case {
        const char* name;
        const char* version;
        const char* date;
    };
    const Case cases[] = {
        {"GSDML-V2.35-Norvale-NX200-20250301.xml", "V2.35", "2025-03-01"},
        {"GSDML-V2.4-Vendor-Dev-20240115-093000.xml", "V2.4", "2024-01-15 09:30:00"},
        {"gsdml-v2.31-siebzehn-12345678-20191231.XML", "v2.31", "2019-12-31"},  // digits in the device part
        {"GSDML-V2.3-A-B-2019123.xml", "V2.3", ""},                              // seven digits: no date
        {"GSDML-Vendor-Device.xml", "", ""},
        {"device.xml", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const zv::GsdmlNameInfo info = zv::gsdml_name_info(c.name);
        EXPECT_EQ(info.version, c.version) << c.name;
        EXPECT_EQ(info.date, c.date) << c.name;
    }
}
