#include "uShortcut.h"

#include <shlobj.h>

#include <vector>

std::string GetSpecialFolderPath(int csidl) {
    IMalloc* rawMalloc = nullptr;
    if (FAILED(SHGetMalloc(&rawMalloc)) || !rawMalloc) return {};
    ComPtr<IMalloc> allocator(rawMalloc);

    LPITEMIDLIST rawList = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &rawList)) || !rawList) return {};
    std::string path;
    {
        char buffer[MAX_PATH] = {};
        if (SHGetPathFromIDListA(rawList, buffer)) path = buffer;
    }
    allocator.get()->Free(rawList);
    return path;
}

bool CreateShortcut(const std::string& target, const std::string& linkFile, const std::string& description) {
    IShellLinkA* rawLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&rawLink))) ||
        !rawLink)
        return false;
    ComPtr<IShellLinkA> link(rawLink);
    link.get()->SetPath(target.c_str());
    link.get()->SetDescription(description.c_str());

    IPersistFile* rawFile = nullptr;
    if (FAILED(link.get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&rawFile))) || !rawFile)
        return false;
    ComPtr<IPersistFile> file(rawFile);

    const int length = MultiByteToWideChar(CP_ACP, 0, linkFile.c_str(), -1, nullptr, 0);
    if (length <= 0) return true;
    std::vector<wchar_t> wide(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, linkFile.c_str(), -1, wide.data(), length);
    file.get()->Save(wide.data(), TRUE);
    return true;
}

bool FileExistsNotFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
