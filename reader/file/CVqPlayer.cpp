// CVqPlayer: the spool-file object with a screen reference DC.
#include "reader/file/CVqPlayer.h"

CVqPlayer::CVqPlayer(BOOL trueType) : CVqFile(TRUE, trueType) {}

CVqPlayer::~CVqPlayer() = default;
