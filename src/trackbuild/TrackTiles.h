// The tile ids the track compiler writes and the themes paint; the class of
// each is the game's (Track::tileIsDamaging and its kin).
#pragma once

struct TrackTiles {
  enum Tile : unsigned char {
    NoTile = 0,
    Asphalt = 1,
    AsphaltLight = 2,
    AsphaltDark = 3,
    DirtTile = 4,
    DirtDark = 5,
    TurboTile = 8,
    RechargeTile = 18,
    BounceTile = 24,
    KerbRed = 32,
    KerbWhite = 33,
    WallTile = 34,
    StartLine = 64,
  };
};
