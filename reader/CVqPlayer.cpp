// CVqPlayer: the spool-file object with a screen reference DC.
#include "reader/CVqPlayer.h"

CVqPlayer::CVqPlayer(BOOL trueType) : CVqFile(TRUE, trueType) {}

CVqPlayer::~CVqPlayer() = default;
