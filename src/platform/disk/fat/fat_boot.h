// The boot sector of a FAT volume: the jump, the BIOS parameter block, the signature.
//   0 BS_JmpBoot[3]   3 BS_OEMName[8]   11 BPB_BytsPerSec   13 BPB_SecPerClus
//  14 BPB_RsvdSecCnt  16 BPB_NumFATs    17 BPB_RootEntCnt   19 BPB_TotSec16
//  21 BPB_Media       22 BPB_FATSz16    24 BPB_SecPerTrk   26 BPB_NumHeads   28 BPB_HiddSec
//  32 BPB_TotSec32  510 BS_Signature (55h AAh)
#pragma once

constexpr int BS_JmpBoot = 0;
constexpr int BS_OEMName = 3;
constexpr int BPB_BytsPerSec = 11;
constexpr int BPB_SecPerClus = 13;
constexpr int BPB_RsvdSecCnt = 14;
constexpr int BPB_NumFATs = 16;
constexpr int BPB_RootEntCnt = 17;
constexpr int BPB_TotSec16 = 19;
constexpr int BPB_Media = 21;
constexpr int BPB_FATSz16 = 22;
constexpr int BPB_SecPerTrk = 24;
constexpr int BPB_NumHeads = 26;
constexpr int BPB_HiddSec = 28;
constexpr int BPB_TotSec32 = 32;
constexpr int BS_Signature = 510;
