#pragma once
// The link's fixed error texts, the same on every platform: the update
// logic and its tests know them. A cause, where a front end needs one,
// travels apart from them.
inline constexpr char16_t kWritePipeFailed[] = u"WinUsb_WritePipe Failed\r\n";
inline constexpr char16_t kWriteTimedOut[] = u"USB write time out Error !!\r\n";
inline constexpr char16_t kReadPipeFailed[] = u"WinUsb_ReadPipe Failed\r\n";
inline constexpr char16_t kReadResultFailed[] = u"WinUSB Read OverlappedResult Error\r\n";
inline constexpr char16_t kReadTimedOut[] = u"USB Read time out Error !!\r\n";
