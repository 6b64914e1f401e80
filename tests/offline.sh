#!/bin/sh
# Runs a test program without a network: as root, where namespaces work, in a network
# namespace of its own that has only loopback up, so any attempt to reach another host fails
# at once and loudly; otherwise (a developer's normal account) as it is.
if [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
    exec unshare --net sh -c 'ip link set lo up && exec "$@"' offline "$@"
fi
exec "$@"
