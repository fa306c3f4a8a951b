#include "core/optical_drives.h"

CCDInfo::~CCDInfo()
{
    ClearDriveList();
}

void CCDInfo::ClearDriveList()
{
    CurrentNode = nullptr;
    drives.clear();
}

OpticalDriveNode* CCDInfo::AddDrive(const OpticalDriveNode& node)
{
    drives.push_back(std::make_unique<OpticalDriveNode>(node));
    return drives.back().get();
}
