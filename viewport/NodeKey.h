#pragma once

#include <string>
#include <string_view>

namespace korvane {

// A loaded octree node is named by its cloud id, "/" and its node name ("r",
// "r0", "r07", ...), both in the level-of-detail manager and in the viewport.
inline std::string MakeNodeKey(std::string_view cloudId, std::string_view nodeName)
{
    std::string key;
    key.reserve(cloudId.size() + 1 + nodeName.size());
    key.append(cloudId).append("/").append(nodeName);
    return key;
}

// The text before the first "/", empty for a key without one.
inline std::string_view CloudIdOfKey(std::string_view key)
{
    const auto slash = key.find('/');
    return slash == std::string_view::npos ? std::string_view{} : key.substr(0, slash);
}

// True when the key belongs to the cloud (begins with cloudId + "/").
inline bool KeyBelongsToCloud(std::string_view key, std::string_view cloudId)
{
    return key.size() > cloudId.size() && key.substr(0, cloudId.size()) == cloudId && key[cloudId.size()] == '/';
}

// The octree level of the key's node: the node name's length minus 1
// ("r" is level 0). The whole key counts as the name when it has no "/".
inline int NodeLevelOfKey(std::string_view key)
{
    const auto slash = key.find('/');
    const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    return name.empty() ? 0 : int(name.size()) - 1;
}

} // namespace korvane
