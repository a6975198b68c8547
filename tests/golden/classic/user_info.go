package model

import (
	"example/app/core"
	"example/app/core/svc"
	"gorm.io/gorm"
)

// UserInfo user_info表的Model
type UserInfo struct {
	Id int64 `gorm:"column:id;primary_key;AUTO_INCREMENT;NOT NULL" json:"id"` 
	NickName string `gorm:"column:nick_name" json:"nickName"` // 昵称
}

// 配置信息
type UserInfoConfig struct {
	Db    string
	Table string
}

// 获取配置
func GetUserInfoConfig() UserInfoConfig {
	return UserInfoConfig{
		Db:    core.UserDb,
		Table: "user_info",
	}
}

// 创建新的Model实例
func NewUserInfoModel() *gorm.DB {
	return svc.NewDb(GetUserInfoConfig().Db).Table(GetUserInfoConfig().Table)
}
