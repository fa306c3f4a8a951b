// The object the shared precompiled header is built with (see precompiled.h).
