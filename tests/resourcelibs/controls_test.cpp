// The controls of the templates against the pages that use them: every id that a page's tables name
// (help, no-permission, availability and display-string tables, and the driver's built-in display-string
// tables) exists in the page's template or in one of its forms, and the property pages' controls have the
// kinds their pages use them as.
#include "dlgreader.hpp"
#include "libfixture.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Both tests rest on one lookup: Items turns a dialog template into a map from control id to
// control, and InSome asks whether an id turns up in at least one of several templates. Nothing is
// kept between calls, so each lookup reads and parses its template again, and the tests can run in
// either order.
class Controls : public ResourceLibraryTest {
protected:
    Controls() : ResourceLibraryTest("WDRX7T_S.DLL") {}
    // Fetches the dialog resource with this number, parses it and indexes its controls by id. A
    // template that is absent, or that the reader cannot parse, gives an empty map instead of an
    // error, so a wrong dialog number shows up in the tests as every one of its controls missing.
    // The result is a fresh copy that the caller may change, which the style checks at the end of
    // the file do through operator[].
    std::map<uint32_t, dlg::Item> Items(int id) const {
        std::string d = Data(RT_DIALOG, id);
        std::map<uint32_t, dlg::Item> out;
        // Returns before the parser sees a zero-length buffer; the caller gets the same empty map
        // as for a template without controls.
        if (d.empty())
            return out;
        auto t = dlg::Read(d.data(), d.size());
        // Controls that share an id overwrite each other, so the last one in template order is
        // kept and the size of the map counts distinct ids, not controls. Labels that all carry
        // one "no id" value collapse into a single entry this way, which matters where a test
        // looks at the size.
        if (t)
            for (const dlg::Item& i : t->items)
                out[i.id] = i;
        return out;
    }
    // Whether the control is in at least one of the forms.
    bool InSome(const std::vector<int>& forms, int control) const {
        // Stops at the first form that has the control, so for a control of the first template the
        // later ones are not parsed. The id is widened to the unsigned key type of the map.
        for (int f : forms)
            if (Items(f).count(static_cast<uint32_t>(control)))
                return true;
        // Also the answer for an empty list of forms, and for forms whose templates could not be
        // read.
        return false;
    }
};

// One row of expectations: a set of dialog templates and the ids that must be found in them. By
// default an id has to be in at least one template of the set, because a page picks one of its
// forms and a table shared by the forms may name controls that only some of them carry. With the
// last field set, the demand becomes "in every one of them".
struct PageIds {
    std::vector<int> forms; // the template and its other forms
    // Used only in failure messages, so it need not be unique; many rows below share the same text
    // and are told apart by the id, and by the form where every form is checked.
    const char* table;      // which of the page's tables the ids come from
    std::vector<int> ids;
    // The default lets most rows leave the field out; a row that needs the stricter check ends
    // with true after its id list.
    bool each = false; // the ids are in every form, not only in one of them
};

// Rows are independent of each other, and a dialog may occur in several. Splitting a table over
// rows is how ids with different reach are expressed: the Cover Page controls common to 112, 113,
// 203 and 2288 stand in a row that demands them in every form, while those that only some of the
// other layouts have stand in a second row for 113, 203 and 2288 without that demand. An id
// repeated in another row is merely checked again. When a control moves between forms, change the
// forms of its row or move the id to a row that fits.
const PageIds kPageIds[] = {
    {{100, 200},
     "Basics no-permission list",
     {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1001, 1000, 1036, 1040, 1063, 1020, 1023, 1005, 1003, 1008,
      1006, 1064, 1011, 1012, 1126, 1014, 1018, 1178, 1227, 1228, 1033, 1206, 1067, 1136, 1138, 1032}},
    {{100, 200}, "Basics help table", {1199, 1235, 1123, 1069, 1135, 1074, 1015, 1016, 1131, 1132, 1133, 1134,
                                       1140, 1136, 1138, 1285, 1063, 1211, 1020, 1023, 1001, 1000, 1141, 1036,
                                       1040, 1178, 1115, 1227, 1228, 1033, 1206, 1067, 1064, 1011, 1012, 1126,
                                       1111, 1203, 1014, 1145, 1018, 2242, 1005, 1003, 1108, 1110, 1008, 1006,
                                       1898, 1287, 1195, 1193, 1196, 1194, 2170, 2504, 1201, 1032, 1130}},
    {{100, 200}, "Basics availability", {1005, 1003, 1898, 1108, 1287, 1136, 1138, 1140,
                                         1285, 1014, 1111, 1203, 1018, 1145, 2242, 1193,
                                         1195, 1194, 1196, 2170, 2504, 3051, 2500, 2600}},
    {{200}, "entry paper name group", {3102, 3014, 3070, 3150, 3010, 3165}},
    {{101}, "Layout no-permission list", {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1779,
                                          1025, 1065, 1286, 1230, 1049, 1046, 1288, 1289,
                                          1290, 1291, 1204, 1294, 1035, 1147, 2306, 1032}},
    {{101}, "Layout help table", {1199, 1235, 1123, 1069, 1135, 1074, 1015, 1016, 1131, 1132, 1133, 1134,
                                  1112, 1296, 1031, 1779, 1025, 1124, 1125, 1289, 1290, 2279, 2211, 1294,
                                  1147, 1035, 1065, 1113, 1286, 1230, 1128, 1049, 1046, 2223, 1288, 2224,
                                  1052, 2212, 1291, 1212, 1204, 2306, 2307, 1201, 1130, 1032}},
    {{112, 113, 203, 2288},
     "Cover Page help table, every layout",
     {1131, 1132, 1133, 1134, 1148, 1217, 1305, 1308, 1151, 1311, 1150, 1152, 1314,
      1315, 1153, 1316, 1214, 1154, 1320, 1321, 1155, 1322, 1149, 1158, 1317, 1156,
      1160, 1327, 1201, 1032, 1130, 1199, 1235, 1123, 1069, 1135, 1074, 1015, 1016},
     true},
    {{113, 203, 2288},
     "Cover Page post-inserter and per-page controls of the other layouts",
     {1216, 1157, 1159, 1215, 1222, 1325, 1328, 2290, 2294}},
    {{112}, "Cover Page no-permission list", {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1305, 1308, 1311,
                                              1314, 1315, 1316, 1317, 1156, 1327, 1320, 1321, 1322, 1032}},
    {{187, 206}, "Other help table", {1199, 1235, 1123, 1131, 1132, 1133, 1134, 1069, 1135, 1865,
                                      2263, 2261, 2264, 2262, 2501, 1218, 1880, 2527, 2528, 2592,
                                      2591, 2597, 2596, 2598, 1074, 1015, 1016, 1201, 1032, 1130}},
    {{187},
     "Other availability",
     {2263, 2264, 2261, 2262, 2527, 2528, 2592, 2591, 2597, 2598, 2596, 3297, 3298}},
    {{190}, "Watermark/Overlay help table", {1199, 1235, 1123, 1131, 1132, 1133, 1134, 1069, 1208,
                                             1280, 1255, 1202, 1162, 1164, 1166, 2191, 2113, 2114,
                                             2115, 1135, 1205, 1219, 1326, 1276, 3103, 3104, 1279,
                                             3107, 1074, 1015, 1016, 1201, 1130, 1032, 2338}},
    {{105}, "Quality controls", {1292, 1060, 1061, 2220, 1832, 1833, 2280, 1834, 1835, 2355, 2354, 2356,
                                 1295, 1117, 1019, 1028, 1007, 1119, 1165, 1297, 1013, 1304, 1307, 1299,
                                 1300, 2544, 1298, 2213, 1310, 1168, 1009, 1167, 2256, 2257, 2258, 2259,
                                 2347, 2346, 2348, 3156, 3159, 3157, 3160, 3158, 1301, 1032, 1236, 1123,
                                 1130, 1201, 1131, 1132, 1133, 1134, 1015, 1016, 1199, 1069, 1135, 1074}},
    {{102},
     "Configure help table",
     {1200, 1104, 1329, 1078, 1079, 1081, 1120, 1062, 1858, 1840, 1841, 1842, 1015, 1016}},
    {{107},
     "Settings help table",
     {2266, 1106, 1238, 860, 1232, 1104, 1200, 1864, 1863, 2189, 2190, 3287, 3288, 1015, 1016}},
    {{156, 207},
     "Configure help table, full forms",
     {1200, 1104, 1329, 1078, 1079, 1081, 1120, 1062, 1845, 1844, 1847, 1858, 2187, 2188, 1840, 1841, 1842,
      1015, 1016}},
    {{177}, "Configure short form", {1329, 1078, 1079, 1081, 1062, 1858, 2187, 2188, 1015, 1016}},
    {{157, 208},
     "Settings help table, forms with the security print boxes",
     {2266, 1106, 1238, 860, 1232, 1104, 1200, 1864, 1863, 2189, 2190, 3287, 3288, 1015, 1016, 2583, 2584,
      2585, 2586}},
    {{184}, "Settings short form", {2266, 1106, 1238, 1232, 1864, 1863, 2189, 2190, 1015, 1016, 2574}},
    {{3229}, "blank-page check dialog", {1201, 3230, 3231, 3232, 6, 7}},
    {{130},
     "Paper Setting help table",
     {1845, 1844, 1846, 1848, 1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 1899, 1069, 1, 2, 9}},
    {{164},
     "auto-tray paper help table",
     {1845, 1844, 1005, 1003, 1084, 1086, 1089, 1091, 1097, 1094, 1069, 1032, 1074, 1, 2, 9}},
    {{106}, "Version page help table", {1224, 1225, 1226, 1170, 1171, 1172, 1174, 2227}},
    {{186}, "Version dialog help table", {1224, 1225, 1226, 1170, 1171, 1172, 1174, 2227, 2265, 1069}},
    {{2083}, "date and time format dialog", {2084, 2085, 2086, 2087, 2088, 2089, 1, 2, 1032, 9}},
    {{192},
     "copy-protect composite page, simple form",
     {2150, 2151, 2152, 2153, 2156, 2157, 2158, 2581, 1032}},
    {{3141}, "device overlay file order dialog", {3142, 3143, 1, 2, 9}},
    // the forms of the Overlay Information dialog, each with the controls its table marks for it
    {{212},
     "Overlay Information, two kinds of pages",
     {2122, 1326, 1277, 1278, 3289, 3168, 3169, 1435, 3170, 2123, 1271, 1272, 1274, 1275, 1032, 1, 2, 9}},
    {{119},
     "Overlay Information, host forms",
     {2122, 1326, 1277, 1278, 1435, 1436, 2123, 1271, 1272, 1274, 1275, 1032, 1, 2, 9}},
    {{195},
     "Overlay Information, driver forms",
     {2122, 1326, 1278, 1143, 1210, 1197, 1192, 2123, 1271, 1272, 1032, 1, 2, 9}},
    {{800},
     "My Tab help table",
     {1199, 1235, 1123, 1131, 1132, 1133, 1134, 1069, 811, 1074, 1032, 1130, 1201}},
    {{820},
     "My Tab edit help table",
     {821, 822, 843, 827, 828, 844, 823, 824, 845, 825, 826, 846, 830, 831, 838, 829}},
    {{802}, "My Tab hosted area", {1135, 812, 815, 816, 813, 814}},
    {{840}, "My Tab wait window", {841, 842}},
    {{861}, "My Tab Setting help table", {862, 863, 864, 865}},
    {{191},
     "date, time and page stamp dialog, short form, help table",
     {2237, 1703, 1041, 2238, 2239, 1704, 1604, 2240, 1376, 1390, 1606, 2241,
      1378, 1392, 2573, 1051, 1032, 2195, 2196, 2236, 1,    2,    9}},
    {{2055},
     "date, time and page stamp dialog help table",
     {2237, 1703, 2058, 2060, 1041, 2238, 2063, 2064, 2065, 2066, 2239, 1704, 1604, 2240, 1376,
      1390, 1606, 2241, 1378, 1392, 2077, 1051, 2079, 2080, 2081, 2082, 2548, 2549, 2550, 1032}},
    {{197}, "Color Adjustment groups", {2357, 2363, 2358, 2359, 2362, 2360, 2361, 1452, 1733, 1456,
                                        1457, 2364, 1453, 1454, 1455, 1458, 1734, 1462, 1463, 2365,
                                        1459, 1460, 1461, 1069, 1,    2,    1032, 9}},
    {{225}, "Color Adjustment groups", {2357, 2363, 2358, 2359, 2362, 2360, 2361, 1452, 1733, 1456,
                                        1457, 2364, 1453, 1454, 1455, 1458, 1734, 1462, 1463, 2365,
                                        1459, 1460, 1461, 1069, 1,    2,    1032, 9}},
    {{197}, "Color Adjustment density unit", {2366}},
    {{225}, "Color Adjustment, simple form, density unit", {3307}},
    {{2090},
     "copy-guard pattern colour dialog, help and enable tables",
     {2091, 2092, 2093, 2094, 2095, 2096, 2097, 2568, 2098, 2099,
      2100, 2101, 2102, 2120, 2569, 2121, 1032, 1,    2,    9}},
    {{2103},
     "stamp pattern colour dialog, help and enable tables",
     {2104, 2105, 2106, 2108, 2109, 2110, 2111, 2570, 2112, 1032, 1, 2, 9}},
    {{215},
     "tabbed copy-protect editor, help and enable tables",
     {1, 2, 9, 3176, 3172, 3175, 3179, 3173, 3174, 3171, 3177, 3178}},
    {{213},
     "tabbed copy-protect editor, print-items tab, enable rules",
     {3180, 3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189, 3190, 3191, 3192, 3193, 1032}},
    {{214},
     "tabbed copy-protect editor, detail tab, enable rules and drawn items",
     {3194, 3195, 3196, 3197, 3199, 3200, 3201, 3203, 3204, 3206, 3207, 3209, 3210, 1032, 3198, 3202, 3205,
      3208, 3261}},
    {{2124}, "copy-protect editor with pages", {2125, 1069, 1, 2, 9}},
    {{167}, "Save Deve Zer help table", {1900, 1901, 1902, 1903, 1904, 1905, 1906, 1995, 1, 2, 9}},
    {{220}, "Save Deve Zer help table", {1900, 1901, 1902, 1903, 1904, 1905, 1906, 1995, 1, 2, 9}},
    {{220},
     "Save Deve Zer help table, restore items",
     {1919, 1920, 1921, 1922, 1923, 1924, 1925, 1926, 1928, 1034, 1032}},
    {{170},
     "Deve Zer Option Setting help table",
     {1919, 1920, 1921, 1922, 1923, 1924, 1925, 1926, 1928, 1034, 1032, 1, 2, 9}},
    {{169}, "Deve Zer file dialog", {1900, 1901, 1905, 1906}},
    {{152},
     "Consumables display-string table",
     {1784, 1788, 1792, 1796, 1800, 1804, 1808, 1812, 1816, 1820, 1824, 1828, 1783, 1782, 2, 1015, 1016,
      1069}},
    {{148},
     "colour balance page",
     {1596, 1593, 1778, 1598, 1767, 1760, 1755, 1483, 1772, 1762, 1757, 1488, 2226, 1032}},
    {{149}, "others page", {1776, 2282, 1746, 1750, 2221, 1032}},
    {{162}, "each-object page", {1883, 1887, 1885, 1889, 1032}},
    {{115}, "Custom Paper Setting controls", {1546, 1547, 1548, 1549, 1550, 1551, 1552, 1553,
                                              1554, 1555, 1556, 1557, 1558, 1559, 1560, 1561,
                                              1409, 1240, 1241, 1015, 1016, 1,    2,    9}},
    {{127}, "Overlay Form file Management help table", {1562, 1563, 1564, 1565, 1566, 1567, 1568, 1569,
                                                        1570, 1571, 1572, 1573, 1574, 1617, 1643, 1619,
                                                        1015, 1016, 1069, 1,    2,    9}},
    {{194},
     "Overlay Form file Management help table, driver list only",
     {1566, 1567, 1568, 1569, 1570, 1571, 1572, 1573, 1574, 1617, 1643, 1619, 1015, 1016, 1069, 1, 2, 9}},
    {{126},
     "profile list page controls",
     {1532, 1533, 1534, 1535, 1536, 1537, 1538, 1540, 1541, 1542, 1543, 1544, 1545, 1621, 1624, 1640, 1015,
      1016}},
    {{2524},
     "profile list page controls, compact form",
     {1536, 1537, 1538, 1540, 1541, 1542, 1543, 1544, 1545, 1621, 1624, 1640, 1015, 1016}},
    {{218}, "Color Profile Management frame", {1531, 1, 2, 9}},
    {{219}, "Color Profile Management frame", {1531, 1, 2, 9}},
    {{146}, "colour adjustment frame", {1740, 1741, 1739, 1528, 1393, 1877, 1, 2, 9}},
    {{134}, "Booklet Setting help table", {1235, 1608, 1586, 1590, 1406, 1069, 1032, 1, 2, 9}},
    {{163},
     "Print Position Setting help table",
     {1891, 1892, 1893, 1894, 1895, 1897, 1896, 1015, 1016, 1069, 1032, 1, 2, 9}},
    {{216},
     "copy-protect colour adjust dialog, enable rules",
     {3211, 3212, 3213, 3214, 3215, 3216, 3217, 3218, 3219, 3220, 3221,
      3222, 3223, 3224, 3225, 3226, 3227, 3228, 1032, 1,    2,    9}},
    {{3270},
     "single-page copy-protect editor help table",
     {2150, 2151, 2152, 2153, 2154, 2155, 2156, 2157, 1683, 2129, 1678, 1685, 1350, 2141, 2142, 1032, 1, 2,
      9}},
    {{122, 123, 124, 125, 128, 2505, 2506, 2507, 2508, 2529, 2530, 2589, 2590, 3295, 3296},
     "Color Setting forms, buttons of every form",
     {1, 2, 1032, 9},
     true},
    {{122, 124, 128, 2505, 2507, 2589},
     "Color Setting forms of the plug-in sheet, profile buttons",
     {1528, 1529, 1393, 1530},
     true},
    {{168}, "Edit Deve Zer help table", {1917, 1918, 1907, 1908, 1909, 1910, 1911, 1912, 1900, 1901,
                                         1902, 1903, 1904, 1905, 1906, 1913, 1914, 1915, 1199, 1235,
                                         1929, 1927, 1916, 1015, 1016, 1,    2,    9}},
    {{2145}, "copy-protect composite-method page help table", {2146, 2147, 2148, 2149, 2150, 2151, 2152,
                                                               2153, 2154, 2155, 2156, 2157, 2158, 2159,
                                                               2160, 2161, 2162, 2105, 2164, 2581, 1032}},
    {{2126}, "copy-protect print-items page help table", {2127, 2128, 2129, 2130, 2131, 2132, 2133,
                                                          2134, 2135, 2230, 2136, 2137, 2138, 2139,
                                                          2140, 2141, 2142, 2143, 2144, 2581, 1032}},
    {{109}, "Finishing page help table", {1199, 1235, 1123, 1131, 1132, 1133, 1134, 1069,
                                          1026, 1047, 1029, 1050, 1780, 1781, 1135, 1177,
                                          1179, 1142, 1144, 1074, 1015, 1016, 1201, 1130}},
    {{135}, "Image Shift Setting help table", {1262, 1257, 1258, 1260, 1261, 1269, 1270, 1425,
                                               1263, 1264, 1265, 1267, 1268, 1363, 1386, 1409,
                                               1240, 1241, 1069, 1032, 1259, 1256, 1266, 1649}},
    {{116},
     "Style Setting help table",
     {3294, 1022, 1025, 1580, 1404, 1405, 1407, 1837, 1578, 1235, 1069, 1032}},
    {{2322}, "TAB image shift help table", {2324, 2325, 2326, 2327, 1069, 1032}},
    {{104},
     "Watermark/Overlay page help table, first form",
     {1199, 1235, 1123, 1131, 1132, 1133, 1134, 1069, 1208, 1280, 1255, 1202, 1162,
      2116, 1164, 3175, 1166, 2191, 2113, 2114, 2115, 1135, 1205, 1219, 1326, 1276,
      3103, 3104, 1279, 3107, 1074, 1015, 1016, 1201, 1130, 1032, 2338}},
    {{3108},
     "device overlay information help table",
     {3109, 3110, 3111, 3114, 3112, 3115, 3116, 3117, 3118, 3119, 3120, 3121, 3122, 3123, 3124, 3125, 3126,
      3113, 3127, 3128, 3129, 3130, 3131, 3132, 3133, 3134, 3135, 3136, 3137, 3138, 3139, 3140, 1032}},
    {{221}, "overlay shared folder help table", {3290}},
    {{2551},
     "page-number start number help table",
     {2552, 2553, 2554, 2555, 2556, 2557, 1606, 2241, 1378, 1392, 2559, 2560, 2561, 2562, 1032}},
    {{193},
     "Numbering dialog help table",
     {1705, 1706, 1710, 1708, 1717, 1039, 1712, 1714, 1715, 1716, 1032, 1069}},
    {{183}, "share number help table", {2165, 2109, 2110, 2166, 2167, 2168, 2088, 2169, 1032, 1069}},
    {{185}, "header/footer detail help table", {2243, 2244, 2245, 2246, 2247, 2248, 2249, 2250,
                                                2251, 2252, 2253, 2254, 2255, 2564, 2565, 2566,
                                                2567, 2582, 1032, 2283, 2284, 2285}},
    {{223},
     "header/footer detail help table, distribution-number form",
     {2246, 2247, 2248, 2249, 2250, 2251, 2252, 2253, 2254, 2255, 1032, 2283, 2284, 2285}},
    {{224},
     "numbering, date, time and page stamp help table",
     {2602, 2603, 1712, 1714, 1715, 2604, 2605, 2606, 2607, 2237, 1703, 2058, 2060, 2065, 2066, 2239, 1704,
      1606, 2241, 1378, 1392, 2081, 2082, 1032, 2601, 2541, 1716, 2195, 2059, 2196, 2236, 1,    2,    9}},
    {{108}, "overlay form file dialog help table", {1282, 1281}},
    {{198}, "simple copy-protect editor help table", {2367, 2129, 2154, 2155, 1032}},
    {{129},
     "ICM Setting help table",
     {1464, 1381, 1355, 1356, 1357, 1382, 1358, 1359, 1360, 1361, 1069, 1032}},
    {{147}, "colour matching page help table", {1742, 1744, 2281, 1452, 1733, 1456, 1457, 1453,
                                                1454, 1458, 1734, 1462, 1463, 1459, 1460, 1470,
                                                1472, 1474, 1476, 1478, 1479, 1032}},
    {{189}, "profile page help table", {2267, 2268, 2269, 2270, 2272, 2273, 2274, 2275, 2276, 1032}},
    {{121},
     "Font Setting help table",
     {1490, 1491, 1492, 1493, 1494, 1495, 1496, 1497, 1498, 1499, 1500, 1283, 1069, 1032}},
    {{111},
     "Watermark Setting help table",
     {1693, 1450, 1681, 1679, 1680, 1682, 1677, 1683, 1678, 1602, 1684, 1439, 1696, 1698,
      1699, 1440, 1697, 1701, 1700, 1441, 1442, 1443, 1444, 1445, 1446, 1447, 1448, 1449,
      1342, 1383, 1344, 1346, 1384, 1685, 1350, 1686, 1352, 1687, 1351, 1688, 1689, 1349,
      1690, 1691, 1692, 1385, 1451, 1694, 1675, 1695, 1581, 1056, 1054, 1234, 1069, 1032}},
    {{117},
     "Binding Margin help table",
     {1410, 1591, 1242, 1243, 1343, 1362, 1364, 1347, 1345, 1399, 1365, 1367, 1348, 1423, 1409, 1240, 1241,
      1069, 1032}},
    {{151},
     "Custom Paper Size help table",
     {1379, 1336, 1338, 1273, 1380, 1337, 1339, 1411, 1409, 1240, 1241, 1032, 1069}},
    // the constraint-item table: each item's control in every dialog it names (items that name a control of
    // another dialog are left out: the Overlay page's rows of the Overlay Information buttons, the booklet
    // border of the Style dialog, the authentication boxes of the full Configure forms, the colour list of
    // the composite page in its colour dialog, and the combined lists of the each-object page, which its page
    // carries at 1887 and 1889; the colour adjustment frame's items lie on its pages)
    {{100},
     "constraint items",
     {1138, 1285, 1020, 1023, 1000, 1040, 1227, 1228, 1033, 1011, 1014, 1018, 1006, 1898, 1287, 1193, 1194,
      2170, 1003}},
    {{101},
     "constraint items",
     {1779, 1025, 1124, 1296, 1031, 1289, 1290, 1294, 1286, 1230, 1128, 1046, 1288, 1052, 1291, 1212, 1204}},
    {{102}, "constraint items", {1081, 1062, 1858, 1841, 1842}},
    {{104},
     "constraint items",
     {1208, 1280, 1255, 1202, 1162, 2338, 2339, 1164, 1166, 1205, 1326, 1276, 1279, 2113, 2114, 3175, 3104,
      3107}},
    {{105}, "constraint items", {1833, 1835, 1060, 1061, 1295, 1028, 1007, 1013, 1307, 1300, 1298, 2347,
                                 2348, 1009, 2256, 2258, 1310, 1301, 2355, 2356, 3156, 3157, 3158}},
    {{107}, "constraint items", {1106, 1238, 1864, 1863, 2266, 3287}},
    {{109}, "constraint items", {1026, 1047, 1029, 1050, 1780, 1781, 1179, 1144}},
    {{111},
     "constraint items",
     {1056, 1054, 1234, 1677, 1678, 1602, 1684, 1350, 1352, 1351, 1689, 1692, 1443, 1447, 1342, 1344, 1581}},
    {{112}, "constraint items", {1148, 1305, 1311, 1150, 1314, 1316, 1214, 1320, 1322, 1149, 1317, 1327}},
    {{115}, "constraint items", {1547, 1549, 1550, 1553, 1555, 1559, 1240, 1241}},
    {{116}, "constraint items", {1025, 1405, 1837, 1578, 1580}},
    {{117}, "constraint items", {1242, 1243, 1362, 1365, 1423, 1240, 1241}},
    {{121}, "constraint items", {1491, 1492, 1499, 1283}},
    {{127}, "constraint items", {1564, 1565, 1566, 1569, 1572, 1574, 1619}},
    {{129}, "constraint items", {1355, 1356, 1357, 1358, 1359, 1360, 1361}},
    {{130}, "constraint items", {1003, 1086, 1091, 1094, 1899}},
    {{134}, "constraint items", {1590}},
    {{135}, "constraint items", {1258, 1269, 1265, 1363, 1240, 1241}},
    {{146, 147, 148, 149, 162},
     "constraint items",
     {1453, 1459, 1478, 1744, 1740, 1741, 1739, 1777, 1748, 1752}},
    {{147}, "constraint items", {1453, 1459, 1478, 1744}},
    {{148}, "constraint items", {1756, 1761, 1771, 1487}},
    {{149}, "constraint items", {1777, 1748, 1752}},
    {{151}, "constraint items", {1336, 1337, 1240, 1241}},
    {{163}, "constraint items", {1892, 1893, 1894}},
    {{164}, "constraint items", {1003, 1086, 1091, 1094}},
    {{167}, "constraint items", {1904}},
    {{168}, "constraint items", {1904, 1911}},
    {{185}, "constraint items", {2247, 2248, 2255, 2565, 2567}},
    {{187}, "constraint items", {1218, 1880, 2261, 2527, 2597, 2598}},
    {{189}, "constraint items", {2268, 2270, 2273, 2274, 2276}},
    {{191}, "constraint items", {2240, 2238, 2241, 2237, 2239}},
    {{192}, "constraint items", {2157}},
    {{193}, "constraint items", {1706, 1708, 1714, 1039, 2342}},
    {{200},
     "constraint items",
     {1138, 1285, 1020, 1023, 1000, 1040, 1227, 1228, 1033, 1011, 1014, 1018, 1006, 1898, 1287, 1193, 1194,
      2170}},
    {{201},
     "constraint items",
     {1779, 1025, 1124, 1296, 1031, 1289, 1290, 1294, 1286, 1230, 1128, 1046, 1288, 1052, 1291, 1212, 1204}},
    {{206}, "constraint items", {1218, 1880, 2261, 2527}},
    {{212}, "constraint items", {3168}},
    {{213}, "constraint items", {3180, 3181, 3188}},
    {{214}, "constraint items", {3195, 3200, 3204, 3210}},
    {{215}, "constraint items", {3175}},
    {{216}, "constraint items", {3216}},
    {{224}, "constraint items", {2602, 1714, 2605, 2607, 2241, 2237, 2239}},
    {{2055}, "constraint items", {2064, 2550, 2080, 2240, 2238, 2241, 2237, 2239}},
    {{2103}, "constraint items", {2105}},
    {{2126}, "constraint items", {2135}},
    {{2145}, "constraint items", {2147, 2148, 2157, 2105}},
    {{2322}, "constraint items", {2325}},
    {{2551}, "constraint items", {2241, 2553, 2555}},
    {{3108}, "constraint items", {3114, 3116, 3119, 3121, 3125, 3126, 3128, 3131, 3133, 3137, 3138, 3140}},
};

// Walks all rows and reports each missing id by itself. The checks are EXPECT, not ASSERT, so one
// run lists every gap in the templates and does not stop at the first.
TEST_F(Controls, EveryIdOfThePagesTablesIsInTheTemplate) {
    // For a row without the flag there is one check per id, however many forms it names. For a row
    // with it there is one per id and form: the 39 Cover Page ids over four layouts make 156
    // checks, and the four buttons over the fifteen Color Setting forms make 60.
    for (const PageIds& p : kPageIds)
        for (int id : p.ids) {
            // The two branches differ in what a failure can tell. Here the id is in none of the
            // forms, so no single form is named; the other branch asks about one form at a time,
            // by passing a list of one, and so can name the form that lacks the control.
            if (!p.each)
                EXPECT_TRUE(InSome(p.forms, id)) << id << " of the " << p.table;
            else
                for (int f : p.forms)
                    EXPECT_TRUE(InSome({f}, id)) << id << " of the " << p.table << " in " << f;
        }
}

// Takes its expectations from the driver's source text and not from a copy kept here, so a table
// added or changed there is checked without touching this test. The path is: read the file, cut
// out each table, collect the numbers of its records, map the first number to the templates the
// table serves, and look for the remaining numbers in those templates.
TEST_F(Controls, EveryIdOfTheBuiltInDisplayStringTablesIsInItsTemplate) {
    // The display-string tables built into the UI procedure library: a table's first record names its
    // dialog, the further records its controls (-1: a text without a control).
    std::ifstream in(testkit::SourceDir() + "/driver/dproc/printer/uni/startup/dispstr.cpp");
    // A file that cannot be opened leaves this stream empty and raises no error here. No table is
    // then found, and the count demanded after the loop is what makes the test fail.
    std::stringstream text;
    text << in.rdbuf();
    const std::string src = text.str();
    // The first group is the table's name, the second everything between its outer braces. Because
    // the body may not contain a semicolon, a match cannot run past the end of its own table into
    // the next one. The price is that the source has to keep to this spelling: the same spacing
    // around the name and the equals sign, a name starting with k, empty square brackets, and no
    // semicolon inside the table.
    const std::regex table(R"(const DLGDISPSTR (k\w+)\[\] = \{([^;]*)\};)");
    // Matches the start of a record, two opening braces, a number and a closing brace, and keeps
    // the number. A record that begins {{1131} yields 1131 and one that begins {{-1} yields -1. An
    // id written as a symbolic name or in hexadecimal is not matched.
    const std::regex record(R"(\{\{(-?\d+)\})");
    // The common items go on every page that has them; the forms of a page share its table, and the My Tab
    // page's table relabels its hosted area (802) too. The copy-protect editors' tables relabel their child
    // pages: 2124's print-items and composite pages (192 on models of dialog type 2), 215's two tabs. The
    // overlay information table relabels its three templates (119, 212 and the driver forms' 195).
    const std::map<int, std::vector<int>> forms = {{100, {100, 200}},
                                                   {119, {119, 212, 195}},
                                                   {187, {187, 206}},
                                                   {800, {800, 802}},
                                                   {2124, {2124, 2126, 2145, 192}},
                                                   {215, {215, 213, 214}}};
    // The version tables name the driver's information text 1176, which neither version template has.
    const std::set<int> withoutControl = {1176};
    // Counts the ids that were really looked up, not the tables or records seen, so that the check
    // after the loop can tell a working scan from one that matched nothing.
    int checked = 0;
    // A default-constructed regex iterator marks the end of the matches. The iterators point into
    // the source string, which therefore has to stay alive and unchanged for the whole loop.
    for (auto t = std::sregex_iterator(src.begin(), src.end(), table); t != std::sregex_iterator(); ++t) {
        // Copied into a named string because the inner iterator keeps pointers into the text it
        // searches; a temporary would be gone after the first step.
        std::string body = (*t)[2];
        std::vector<int> ids;
        // Collects the numbers in table order, which the code below depends on: the first is the
        // dialog, the rest are controls.
        for (auto r = std::sregex_iterator(body.begin(), body.end(), record); r != std::sregex_iterator();
             ++r)
            ids.push_back(std::stoi((*r)[1]));
        // The size test has to come first, since it keeps ids[0] from being read when no record
        // matched. The last condition drops tables whose dialog is not in this library, or whose
        // template has at most one distinct control id; for these there is nothing to compare
        // with.
        if (ids.size() < 2 || (*t)[1] == "kProperty_0_0" || Items(ids[0]).size() < 2)
            continue; // the common items, and records of a table that names no controls
        // A dialog that the map does not list stands for itself alone. A table headed 187 is
        // looked up in 187 and 206, while one headed 105 is looked up in 105 only. A dialog that
        // gains a second form, or a child page relabelled by its host's table, needs an entry in
        // the map above.
        auto f = forms.find(ids[0]);
        std::vector<int> in = f == forms.end() ? std::vector<int>{ids[0]} : f->second;
        // Starts at 1 because record 0 names the dialog and is not a control.
        for (size_t i = 1; i < ids.size(); ++i)
            // A record naming one of the table's own templates is that page's title (a tab of its host).
            if (ids[i] != -1 && !withoutControl.count(ids[i]) &&
                std::find(in.begin(), in.end(), ids[i]) == in.end()) {
                // One template of the group is enough, as in the first test's default case: a
                // table for 215 may name controls that lie on its tabs 213 or 214. The message
                // gives the id and the table's name in the source, which is where to look first.
                EXPECT_TRUE(InSome(in, ids[i])) << ids[i] << " of " << (*t)[1];
                ++checked;
            }
    }
    // Keeps the test from passing when it has compared nothing, for instance because the source
    // file was not found or its tables are now written in a way the expressions above do not
    // match. At least 21 ids must have been looked up; the bound is a floor and not the exact
    // number, so removing a few records does not disturb it.
    EXPECT_GT(checked, 20);
    // The common items of the document pages.
    for (int page : {100, 101, 105, 112, 187, 190, 800})
        for (int id : {1130, 1201, 1131, 1133, 1134, 1032})
            EXPECT_TRUE(Items(page).count(static_cast<uint32_t>(id))) << id << " on page " << page;
}

// Kinds, as the pages use their controls.
enum Kind {
    // Also the answer for a control whose window class KindOf does not know, and for visible
    // static controls that are neither a line nor one of the listed frames, such as those showing
    // an icon or a bitmap.
    kLabel,
    // Covers the automatic and the manual check box alike, since the tables below do not tell them
    // apart; the same holds for the two radio button styles.
    kCheck,
    kRadio,
    kGroup,
    kPush,
    kOwnerButton,
    kEdit,
    kCombo,
    kOwnerCombo,
    kList,
    kUpDown,
    kListView,
    kLine,
    kFrame,
    kScroll,
    kTab,
    kProgress,
    // Used for static controls only. A button, edit or list without the visible style keeps its
    // ordinary kind, so a hidden push button still has to be listed as a push button.
    kHidden
};

// Decides by window class first and by style bits second. The class names are compared exactly and
// in upper case, so the template reader has to deliver them in that form, also for the predefined
// classes that a template stores as a number. Anything else falls through to the label at the end.
Kind KindOf(const dlg::Item& i) {
    uint32_t s = i.style;
    if (i.cls == u"BUTTON") {
        // The low four bits of a button's style are a number and not separate flags, so they are
        // compared as a whole. Style 0x50010003 gives 3, an automatic check box, while 0x5000000B
        // gives 0xB, an owner-drawn button; testing single bits would take the second for a check
        // box too, because 0xB contains both bits of 3.
        switch (s & 0xF) {
        case 3:
        case 2:
            return kCheck;
        case 9:
        case 4:
            return kRadio;
        case 7:
            return kGroup;
        case 0xB:
            return kOwnerButton;
        // Takes 0 and 1, the plain and the default push button, so both buttons 6 and 7 of dialog
        // 3229 count as push buttons although 6 is the default one. The three-state check boxes, 5
        // and 6, end up here as well.
        default:
            return kPush;
        }
    }
    if (i.cls == u"STATIC") {
        // Visibility is tested before the type, so a hidden line or frame is reported as hidden.
        // Page 800 relies on this for control 1878.
        if (!(s & 0x10000000))
            return kHidden;
        // A static control keeps its type in the low five bits, one more than a button. 0x10 and
        // 0x11 are the etched horizontal and vertical lines, 0x12 the etched frame, 7 and 8 the
        // black and the grey frame. A style of 0x50000012 thus gives 0x12 and counts as a frame;
        // with a mask of four bits it would give 2, a right-aligned text.
        uint32_t t = s & 0x1F;
        return t == 0x10 || t == 0x11 ? kLine : t == 0x12 || t == 7 || t == 8 ? kFrame : kLabel;
    }
    if (i.cls == u"EDIT")
        return kEdit;
    // Either owner-draw style, fixed or variable item height, makes it an owner-drawn list. A
    // style ending in 0x213 has bit 0x10 set and qualifies; one ending in 0x203 does not. The list
    // box below makes no such distinction, so a test that cares about it has to look at the style
    // itself.
    if (i.cls == u"COMBOBOX")
        return (s & 0x30) ? kOwnerCombo : kCombo;
    if (i.cls == u"LISTBOX")
        return kList;
    if (i.cls == u"SCROLLBAR")
        return kScroll;
    // This and the other common-control classes are told by name alone, without a look at their
    // styles.
    if (i.cls == u"MSCTLS_UPDOWN32")
        return kUpDown;
    if (i.cls == u"SYSLISTVIEW32")
        return kListView;
    if (i.cls == u"SYSTABCONTROL32")
        return kTab;
    if (i.cls == u"MSCTLS_PROGRESS32")
        return kProgress;
    return kLabel;
}

// The kinds expected on one page, grouped by kind so that each id is written once. Only listed
// controls are compared; further controls in the template are not reported.
struct PageKinds {
    int page;
    std::vector<std::pair<Kind, std::vector<int>>> kinds;
};

// A kind belongs to an id on a given page, not to the id everywhere: 1201 is a push button on page
// 100 but owner-drawn in dialog 3229. An id must stand under one kind per page, since KindOf gives
// a single answer and a second listing would fail. Change a row together with the page code that
// draws or reads the control.
const PageKinds kKinds[] = {
    {100,
     {{kFrame, {1199}},
      {kOwnerButton,
       {1235, 1123, 1211, 1141, 1203, 1145, 1015, 1115, 1110, 1108, 1140, 2504, 2260, 1111, 2242, 1195,
        1196}},
      {kPush, {1130, 1201, 1133, 1134, 1898, 1287, 1285, 2170, 1032}},
      {kLabel, {1131, 1001, 1036, 1067, 1008, 1005, 1136, 1064, 1126}},
      {kOwnerCombo, {1132, 1000, 1040, 1006, 1003, 1138}},
      {kGroup, {1063, 1178}},
      {kRadio, {1020, 1023, 1227, 1228}},
      {kEdit, {1033, 1011, 1016}},
      {kUpDown, {1206, 1012}},
      {kCheck, {1014, 1018, 1193, 1194}},
      {kLine, {1069, 1074, 1135}}}},
    {101,
     {{kOwnerButton, {1235, 1123, 1112, 1125, 2210, 2279, 2211, 3145, 1113, 2209, 2223, 2224, 2212, 1015}},
      {kCheck, {1779, 1296, 1289, 1290, 1294, 1230, 1288, 1291, 2306}},
      {kOwnerCombo, {1025, 1031, 1286, 1046, 1132}},
      {kPush, {1124, 1204, 1128, 1052, 1212, 2307, 1130, 1201, 1032}},
      {kLabel, {1035, 1065, 1049}},
      {kEdit, {1147, 1016}}}},
    {105,
     {{kGroup, {1292}},
      {kRadio, {1060, 1061}},
      {kOwnerButton,
       {2220, 2280, 2354, 1117, 1119, 1297, 2544, 2213, 1168, 1167, 2257, 2259, 2346, 3159, 3160, 1236, 1123,
        1015}},
      {kLabel, {1832, 1834, 1019, 1165, 1304, 1299}},
      {kOwnerCombo, {1833, 1835, 2356, 1013, 1307, 1300, 2348, 3158}},
      {kCheck, {2355, 1298, 1310, 1009, 2256, 2258, 2347, 3156, 3157}},
      {kPush, {1295, 1007, 1301, 1032}},
      {kList, {1028}}}},
    {112,
     {{kCheck, {1148, 1150, 1149, 1214}},
      {kOwnerCombo, {1305, 1311, 1314, 1316, 1317, 1327, 1320, 1322}},
      {kLabel, {1308, 1315, 1156, 1321}},
      {kOwnerButton, {1217, 1151, 1152, 1153, 1158, 1160, 1154, 1155, 1235, 1123, 1015}}}},
    {187,
     {{kCheck, {2263, 2261, 3297, 1218, 2527, 2592, 2597}},
      {kOwnerButton, {2264, 2262, 3298, 2501, 2528, 2591, 2596}},
      {kEdit, {1880}},
      {kOwnerCombo, {2598}},
      {kPush, {1865, 1032}}}},
    {190,
     {{kCheck, {1208, 1276, 1205, 1164, 1202, 2338, 2113, 2114}},
      {kList, {1280, 1326}},
      {kPush, {1255, 1279, 3107, 1166, 1162, 2115, 1032}},
      {kLabel, {3103}},
      {kOwnerCombo, {3104}},
      {kEdit, {3106}},
      {kOwnerButton, {2216, 2523, 2215, 2533, 1219, 3105, 2191, 2194, 2340, 2192, 2193}}}},
    {800,
     {{kFrame, {1199}},
      {kOwnerButton, {1235, 1123}},
      {kScroll, {836}},
      {kLine, {1069, 1074}},
      {kHidden, {1878}},
      {kPush, {1130, 1201, 811, 1032, 1133, 1134}},
      {kLabel, {1131}}}},
    {102,
     {{kFrame, {1200}},
      {kOwnerButton, {1104, 2502, 1120, 1122, 2222, 1015}},
      {kGroup, {1329}},
      {kList, {1078}},
      {kLabel, {1079, 1840}},
      {kOwnerCombo, {1081, 1841}},
      {kPush, {1062, 1858, 1842}},
      {kEdit, {1016}}}},
    {107,
     {{kFrame, {1200}},
      {kOwnerButton, {1104, 2503, 2534, 2535, 3286, 1015}},
      {kCheck, {2266, 1106, 1238, 1864, 1863, 2189, 2190, 3287}},
      {kPush, {3288, 860, 1232}},
      {kEdit, {1016}}}},
    {3229, {{kOwnerButton, {1201}}, {kLabel, {3230, 3232}}, {kEdit, {3231}}, {kPush, {6, 7}}}},
};

// Has two parts: first the class and type of each listed control, then single style bits that the
// kinds are too coarse to show. The second part runs only if every listed control of the first
// exists.
TEST_F(Controls, ThePropertyPagesControlsHaveTheirKinds) {
    for (const PageKinds& p : kKinds) {
        // Parsed once per page and kept, because the iterators taken below must point into a map
        // that outlives them.
        auto items = Items(p.page);
        for (auto& [kind, ids] : p.kinds)
            for (int id : ids) {
                auto it = items.find(static_cast<uint32_t>(id));
                // Has to be an ASSERT, as the next line dereferences the iterator and there is
                // nothing to dereference for a missing id. It ends the whole test, so later pages
                // and the style checks are not reached until the control is back; a wrong kind, in
                // contrast, is only noted and the loop goes on.
                ASSERT_NE(it, items.end()) << id << " of " << p.page;
                EXPECT_EQ(KindOf(it->second), kind) << id << " of " << p.page;
            }
    }
    // Styles the pages rely on: the hint text is a read-only multi-line edit, the Deve Zer list an
    // owner-drawn drop-down list with strings, the list of the edit dialog owner-drawn with strings, the key
    // a password.
    for (int page : {100, 101, 105, 112, 187, 190})
        EXPECT_EQ(Items(page)[1016].style & 0x0804, 0x0804u) << page;
    // The mask covers the combo box type (3), both owner-draw bits (0x30) and the has-strings bit
    // (0x200). The expected 0x213 therefore demands a drop-down list, fixed item height and
    // strings, and since 0x20 is in the mask but not in the result, it also rules out variable
    // item height.
    EXPECT_EQ(Items(100)[1132].style & 0x0233, 0x0213u);
    // For a list box the has-strings bit is 0x40, not 0x200 as for a combo box; together with 0x10
    // for fixed owner drawing it makes 0x50. As in the other checks that compare with their own
    // mask, all the bits have to be set. A missing control fails too, because operator[] then
    // supplies a default item without these bits.
    EXPECT_EQ(Items(820)[822].style & 0x0050, 0x0050u);
    EXPECT_EQ(Items(802)[816].style & 0x0804, 0x0804u);
    // Adds 0x00200000, the vertical scroll bar, to the multi-line (4) and read-only (0x800) bits
    // demanded of the hint texts above.
    EXPECT_EQ(Items(3229)[3231].style & 0x00200804, 0x00200804u); // with its vertical scroll bar
    // Compares the whole button type, since KindOf reports plain and default push buttons alike
    // and the table above could not notice if the default moved to another button.
    EXPECT_EQ(Items(3229)[6].style & 0xF, 1u);                    // Yes is the default button
    // Tests for absence: operator[] adds a default item for an id that the template lacks, and its
    // style reads as 0. The entry goes into a temporary map and is gone after the statement.
    EXPECT_EQ(Items(102)[2188].style, 0u) << "the short form has no key";
    // The same id on the full form, where it must exist and carry the password bit, so that typed
    // characters are not shown. Read with the check before it, this pins down which form has the
    // key.
    EXPECT_EQ(Items(156)[2188].style & 0x20, 0x20u); // a password edit
}

} // namespace
