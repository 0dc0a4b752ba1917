// The sections of the C++ client; each runs on its own as one CTest test.
#pragma once

namespace client {

void TypeLibrarySection();  // type_library_checks.cpp
void DispatchSection();     // dispatch_checks.cpp
void PersistenceSection();  // persistence_checks.cpp
void StreamSection();       // stream_checks.cpp
void HostSection();         // host_checks.cpp
void ViewSection();         // view_checks.cpp
void ServerSection();       // server_checks.cpp

}  // namespace client
