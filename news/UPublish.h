#pragma once

#include "news/UUpdateSigning.h"

#include <QString>

// The publisher's side of updates: a key pair, and a signed information file for a folder of files.

// Writes OUTDIR/update-secret.key (owner-only) and OUTDIR/update-public.key; returns the public key as the
// UpdatePublicKey setting takes it. Throws EUpdateError, or EFileError when a file cannot be written.
QString WriteSigningKeyPair(const QString& outDir);
// Lists every file under the folder (except the information file), with digests, sizes and the executable
// mark, and writes the signed FOLDER/mainappupdate.inf. Throws EUpdateError or EFileError.
TUpdateManifest SignUpdateFolder(const QString& folder, const QString& secretKeyFile, const QString& version,
                                 const QString& name);
