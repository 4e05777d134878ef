// The RPC run time's identifier services: new random (version 4) UUIDs and
// their text form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (lower case).
#pragma once
#include "windows.h"

typedef LONG RPC_STATUS;
typedef unsigned char* RPC_CSTR;
typedef WCHAR* RPC_WSTR;
#define RPC_S_OK 0
#define RPC_S_OUT_OF_MEMORY 14L
#define RPC_S_INVALID_ARG 87L
#define RPC_S_INVALID_STRING_UUID 1705L
#define RPC_S_UUID_LOCAL_ONLY 1824L
#define RPC_S_UUID_NO_ADDRESS 1739L

extern "C" {
RPC_STATUS WINAPI UuidCreate(UUID* uuid);
RPC_STATUS WINAPI UuidToStringA(const UUID* uuid, RPC_CSTR* text);
RPC_STATUS WINAPI UuidFromStringA(RPC_CSTR text, UUID* uuid);
RPC_STATUS WINAPI RpcStringFreeA(RPC_CSTR* text);
}
#define UuidToString UuidToStringA
#define UuidFromString UuidFromStringA
#define RpcStringFree RpcStringFreeA
