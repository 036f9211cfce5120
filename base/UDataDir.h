#pragma once

#include <QString>

// The program folder: every file Quillon keeps is named by appending a fixed name to it.
QString ProgramDir();
// Tests point the program at a temporary folder; the program itself never moves it.
void SetProgramDir(const QString& dir);
// Whether files can be created in the program folder (a read-only one still loads and shows everything).
bool IsProgramDirWritable();
// Whether files can be made in the folder (false on a read-only mount, even for root).
bool IsFolderWritable(const QString& dir);

// Where the user's own files live: Projects.dat, Directories.dat, Submissions.db and the last news id.
// A portable copy keeps them beside the executable. A copy is portable only when its program folder says so:
// it holds the marker file "portable.ini", or already holds Projects.dat (every portable folder of earlier
// versions does), and it is not a folder named "bin" (an install prefix's bin/, /usr/bin, ~/.local/bin),
// which is never portable whatever it holds. Whether the folder can be written plays no part. Every other
// copy is installed: it keeps the user's files in the user's data folder (~/.local/share/Quillon), and reads
// only its brand files (dbsettings.dat, banners, skin, icon) from the program folder.
bool IsPortableCopy();
// The same rule for any program folder.
bool IsPortableFolder(const QString& programDir);
// The folder of the user's files, ending in "/".
QString DataDir();
// Whether saves into DataDir() can succeed.
bool IsDataDirWritable();

inline constexpr auto ProjectsFileName = "Projects.dat";
inline constexpr auto DirectoriesFileName = "Directories.dat";
inline constexpr auto LastNewsIdFileName = "LastNewsId.dat";
// Beside the program, it makes the copy portable; its content is not read.
inline constexpr auto PortableMarkerFileName = "portable.ini";

// Makes the user's data folder of an installed copy and, when it holds no Directories.dat yet, copies the
// list shipped beside the program (a reseller's list) into it. Throws EFileError when a write fails.
void PrepareDataDir();
