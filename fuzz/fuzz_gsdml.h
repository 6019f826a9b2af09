#pragma once
// One small device description for the fuzz targets that need a GSDML copy:
// three access points, a module with a virtual submodule, one from the
// submodule list in another API.

// The device description the network files of the corpus refer to as G.xml.
inline const char* const kFuzzGsdml = R"GSDML(<?xml version="1.0" encoding="utf-8"?>
<ISO15745Profile xmlns="http://www.profibus.com/GSDML/2003/11/DeviceProfile">
  <ProfileHeader>
    <ProfileIdentification>PROFINET Device Profile</ProfileIdentification>
  </ProfileHeader>
  <ProfileBody>
    <DeviceIdentity VendorID="0x00AA" DeviceID="0x0002"/>
    <DeviceFunction>
      <Family MainFamily="I/O" ProductFamily="Bank test"/>
    </DeviceFunction>
    <ApplicationProcess>
      <DeviceAccessPointList>
        <!-- the usual access point: one virtual submodule in API 0 and the interface -->
        <DeviceAccessPointItem ID="DAP1" ModuleIdentNumber="0x10" FixedInSlots="0" ObjectUUID_LocalIndex="3">
          <ModuleInfo CategoryRef="CAT_IO">
            <Name TextId="T_DAP1"/>
            <InfoText TextId="T_DAP1"/>
          </ModuleInfo>
          <IOConfigData MaxInputLength="64" MaxOutputLength="64"/>
          <VirtualSubmoduleList>
            <VirtualSubmoduleItem ID="DAP1_SUB" SubmoduleIdentNumber="0x1"><IOData/></VirtualSubmoduleItem>
          </VirtualSubmoduleList>
          <SystemDefinedSubmoduleList>
            <InterfaceSubmoduleItem ID="IF" SubslotNumber="32768" TextId="T_IF" SubmoduleIdentNumber="0x8000"/>
          </SystemDefinedSubmoduleList>
        </DeviceAccessPointItem>
        <!-- an access point in two profile APIs besides API 0 -->
        <DeviceAccessPointItem ID="DAP2" ModuleIdentNumber="0x11" FixedInSlots="0">
          <ModuleInfo>
            <Name TextId="T_DAP2"/>
            <InfoText TextId="T_DAP2"/>
          </ModuleInfo>
          <IOConfigData/>
          <VirtualSubmoduleList>
            <VirtualSubmoduleItem ID="DAP2_A" API="0x3A00"><IOData/></VirtualSubmoduleItem>
            <VirtualSubmoduleItem ID="DAP2_B" API="0x3A00"><IOData/></VirtualSubmoduleItem>
            <VirtualSubmoduleItem ID="DAP2_C" API="5"><IOData/></VirtualSubmoduleItem>
          </VirtualSubmoduleList>
          <SystemDefinedSubmoduleList>
            <InterfaceSubmoduleItem ID="IF2" SubslotNumber="32768" TextId="T_IF" SubmoduleIdentNumber="0x8000"/>
          </SystemDefinedSubmoduleList>
        </DeviceAccessPointItem>
        <!-- an access point without any submodule: it is in no API -->
        <DeviceAccessPointItem ID="DAP3" ModuleIdentNumber="0x12" FixedInSlots="0">
          <ModuleInfo>
            <Name TextId="T_DAP3"/>
            <InfoText TextId="T_DAP3"/>
          </ModuleInfo>
          <IOConfigData/>
        </DeviceAccessPointItem>
      </DeviceAccessPointList>
      <ModuleList>
        <ModuleItem ID="M_IN4" ModuleIdentNumber="0x20">
          <ModuleInfo><Name TextId="T_M"/><InfoText TextId="T_M"/></ModuleInfo>
          <VirtualSubmoduleList>
            <VirtualSubmoduleItem ID="VS_IN4" SubmoduleIdentNumber="0x21"><IOData/></VirtualSubmoduleItem>
          </VirtualSubmoduleList>
        </ModuleItem>
        <!-- a module whose submodules come from the submodule list -->
        <ModuleItem ID="M_FREE" ModuleIdentNumber="0x30">
          <ModuleInfo><Name TextId="T_M"/><InfoText TextId="T_M"/></ModuleInfo>
        </ModuleItem>
      </ModuleList>
      <SubmoduleList>
        <SubmoduleItem ID="S_API7" SubmoduleIdentNumber="0x31" API="7"><IOData/></SubmoduleItem>
        <PortSubmoduleItem ID="S_PORT" SubmoduleIdentNumber="0x8001" SubslotNumber="32769" TextId="T_P"/>
      </SubmoduleList>
      <ExternalTextList>
        <PrimaryLanguage>
          <Text TextId="T_DAP1" Value="Test device"/>
          <Text TextId="T_DAP2" Value="Profile device"/>
          <Text TextId="T_DAP3" Value="Bare device"/>
          <Text TextId="CAT_IO" Value="I/O"/>
          <Text TextId="T_M" Value="Module"/>
        </PrimaryLanguage>
      </ExternalTextList>
    </ApplicationProcess>
  </ProfileBody>
</ISO15745Profile>
)GSDML";
