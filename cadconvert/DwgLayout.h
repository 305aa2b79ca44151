/*
 * Constants for the layout of AutoCAD 2000 files: the 16-byte sentinels around sections, the
 * section numbers that locator records carry, the CRC seed, the fixed object type numbers and the
 * handle reference codes. DwgReader uses the section numbers, CRC seed and type numbers to find
 * and decode objects.
 */
#pragma once

#include <array>
#include <cstdint>

namespace korvane {

// The sentinels and fixed values of AutoCAD 2000 (AC1015) files, shared by
// the writer and the reader.
using DwgSentinel = std::array<std::uint8_t, 16>;

// Closes the file header. It follows the locator records and their two-byte CRC.
inline constexpr DwgSentinel kDwgFileHeaderEnd = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                                  0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
inline constexpr DwgSentinel kDwgHeaderStart = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                                0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
inline constexpr DwgSentinel kDwgHeaderEnd = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                              0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
inline constexpr DwgSentinel kDwgClassesStart = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                                 0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
inline constexpr DwgSentinel kDwgClassesEnd = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                               0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

// Section locator records of the file header.
enum DwgSection : std::uint8_t {
    // The value in the first byte of a 9-byte locator record, which ReadLocatorFile compares to
    // find the object map and the classes.
    kDwgSectionHeader = 0,
    kDwgSectionClasses = 1,
    kDwgSectionObjectMap = 2,
    kDwgSectionFreeSpace = 3,
    kDwgSectionTemplate = 4,
};
inline constexpr std::uint32_t kDwgSectionCount = 5;
// With five locators this is 0x19 + 45 + 2 + 16 = 88 bytes.
inline constexpr std::size_t kDwgFileHeaderSize = 0x19 + 9 * kDwgSectionCount + 2 + 16;

// The file header's CRC is XOR-ed with a value chosen by the locator count.
std::uint16_t DwgFileHeaderCrcMask(std::uint32_t sections);

// Seed for the CRCs of objects and object map parts. The file header CRC uses seed 0 and then a
// mask.
inline constexpr std::uint16_t kDwgCrcSeed = 0xC0C1;
inline constexpr std::uint16_t kDwgCodePageAnsi1252 = 30;
// The most bytes of entries in one object map part.
inline constexpr std::size_t kDwgMapSectionLimit = 2032;

// Object type numbers of the fixed (not class-defined) objects.
enum DwgType : std::uint16_t {
    kDwgTypeSeqend = 6,
    kDwgTypeBlock = 4,
    kDwgTypeEndblk = 5,
    kDwgTypeVertex2d = 10,
    kDwgTypeVertex3d = 11,
    kDwgTypePolyline2d = 15,
    kDwgTypePolyline3d = 16,
    kDwgTypeArc = 17,
    kDwgTypeCircle = 18,
    kDwgTypeLine = 19,
    kDwgTypePoint = 27,
    kDwgTypeDictionary = 42,
    kDwgTypeBlockControl = 48,
    kDwgTypeBlockHeader = 49,
    kDwgTypeLayerControl = 50,
    kDwgTypeLayer = 51,
    kDwgTypeStyleControl = 52,
    kDwgTypeStyle = 53,
    kDwgTypeLtypeControl = 56,
    kDwgTypeLtype = 57,
    kDwgTypeViewControl = 60,
    kDwgTypeUcsControl = 62,
    kDwgTypeVportControl = 64,
    kDwgTypeAppidControl = 66,
    kDwgTypeAppid = 67,
    kDwgTypeDimstyleControl = 68,
    kDwgTypeVpEntHdrControl = 70,
    kDwgTypeLwPolyline = 77,
};

// Handle reference codes.
enum DwgRef : unsigned {
    // Absolute codes. Resolve in the reader treats 6, 8, 0xA and 0xC as offsets from the referring
    // object's handle instead.
    kDwgRefSoftOwner = 2,
    kDwgRefHardOwner = 3,
    kDwgRefSoftPointer = 4,
    kDwgRefHardPointer = 5,
};

} // namespace korvane
