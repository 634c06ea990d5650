# PIX PSP reply bodies with a PSP's secrets spliced in: the masking of logs and texts for the caller
# (properties in pix_secrets.cpp), seeded with the bodies of pix_reply.
zp_fuzz(pix_secrets SOURCES ${CMAKE_CURRENT_LIST_DIR}/pix_secrets.cpp LIBS pix_client pixpack nlohmann_json::nlohmann_json)
