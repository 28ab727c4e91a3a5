# Tracks: every content/tracks/NAME.track becomes data/tracks/NAME/ through
# skimmer_track (which validates and races it first, with the shipped cars,
# and copies the song its "music" line names), and its previews build/previews/NAME-map.png and
# NAME-start.png through skimmer_trackview, drawn with the shipped cars
# (not in a game-only build).
file(GLOB TRACK_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tracks/*.track)
set(TRACK_PREVIEWS ${CMAKE_BINARY_DIR}/previews)
foreach(src ${TRACK_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  file(STRINGS ${src} music_line REGEX "^music +")
  string(REGEX REPLACE "^music +([A-Za-z0-9_-]+).*" "\\1" song "${music_line}")
  set(out ${CONTENT_DATA}/tracks/${name})
  add_custom_command(OUTPUT ${out}/track.trk
    COMMAND skimmer_track build ${src} ${CONTENT_DATA}
    # The track editor opens a shipped track as a copy of its source.
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}/source.track
    DEPENDS skimmer_track ${src} ${CONTENT_DATA}/music/${song}.mod.tag ${CAR_OUTPUTS}
    COMMENT "content: tracks/${name}"
    VERBATIM)
  list(APPEND CONTENT_OUTPUTS ${out}/track.trk)
  # A game-only build has no preview tool and no use for previews.
  if(NOT TARGET skimmer_trackview)
    continue()
  endif()
  add_custom_command(OUTPUT ${TRACK_PREVIEWS}/${name}-map.png ${TRACK_PREVIEWS}/${name}-start.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TRACK_PREVIEWS}
    COMMAND skimmer_trackview ${CONTENT_DATA} ${name} ${TRACK_PREVIEWS}
    DEPENDS skimmer_trackview ${out}/track.trk ${CAR_OUTPUTS}
    COMMENT "preview: ${name}"
    VERBATIM)
  list(APPEND CONTENT_OUTPUTS ${TRACK_PREVIEWS}/${name}-map.png ${TRACK_PREVIEWS}/${name}-start.png)
endforeach()

# The championship's list of tracks, the track menu's order with the
# tracks' difficulties and the tracks' medal times, copied beside the track
# directories.
foreach(list championship.txt order.txt medals.txt)
  add_custom_command(OUTPUT ${CONTENT_DATA}/tracks/${list}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CONTENT_DATA}/tracks
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/tracks/${list} ${CONTENT_DATA}/tracks/${list}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tracks/${list}
    COMMENT "content: tracks/${list}"
    VERBATIM)
  list(APPEND CONTENT_OUTPUTS ${CONTENT_DATA}/tracks/${list})
endforeach()
